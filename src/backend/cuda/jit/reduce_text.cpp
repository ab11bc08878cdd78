// The NVVM IR of the partial-reduction kernel: the element-wise kernel's
// leaves and statements, written by the nodes themselves, inside a loop over
// the positions of one thread's run; the operator's pieces (the start value,
// the conversion of each value, the NaN substitute and the combine) follow
// the reduction table of reduce_ops.hpp. Beside it the means kernel, which
// divides a tree's sums along a dimension and walks the tree the same way
// only along a line whose sum is not finite.
//
// The kernel's own names start with "r_" (and the special registers'
// "%tidx"...), apart from the coordinates "%id0".."%id3" and the linear
// index "%idx" that the leaves read: the nodes name their values "%val",
// "%in", "%dim", "%str", "%b", "%c", "%d", "%off", "%idxa" and "%inIdx"
// followed by their number.
#include <jit/reduce_text.hpp>

#include <core/c_locale.hpp>
#include <jit/Node.hpp>
#include <jit/kernel_text.hpp>
#include <jit/kernel_writer.hpp>

#include <sstream>
#include <string>

namespace cuda {

namespace {

const char *const kReduceParamTypes =
    "i32, i32, i32, i32,\n"
    "i32, i32, i32, i32";

// After the entry block's special registers (kIrEntryRegisters): one
// partial per thread of the grid, numbered as the partials are.
const char *const kPartialIndex =
    "%r_boff = mul i32 %bidy, %gdmx\n"
    "%r_bid = add i32 %r_boff, %bidx\n"
    "%r_goff = mul i32 %r_bid, %bdmx\n"
    "%r_gid = add i32 %r_goff, %tidx\n"
    "%r_pn1 = mul i32 %r_pd0, %r_pd1\n"
    "%r_pn2 = mul i32 %r_pn1, %r_pd2\n"
    "%r_pn3 = mul i32 %r_pn2, %r_pd3\n"
    "%r_inside = icmp slt i32 %r_gid, %r_pn3\n"
    "br i1 %r_inside, label %r_start, label %r_end\n"
    "\nr_start:\n";

bool isInteger(const IrScalar &t) { return t.kind != 'f'; }
bool isSigned(const IrScalar &t) { return t.kind == 's' || t.kind == 'b'; }

// The thread's coordinate along k in the partials: along the walked
// dimension its segment, the first position it folds.
std::string coordinate(int k, int dim) {
    return k == dim ? std::string("%r_seg") : "%id" + std::to_string(k);
}

// The value of one tree value v (type shape.in) as an accumulation value,
// written as instructions; returns the name that holds it.
std::string transform(std::ostream &k, const FusedReduceShape &shape, const std::string &v) {
    const IrScalar &in = shape.in;
    const IrScalar &acc = shape.acc;
    const std::string ti = in.ir, to = acc.ir;
    switch (shape.op) {
        case ql_min_t:
        case ql_max_t:
            if (in.kind == 'f') {
                // A NaN takes no part: it becomes the start value.
                k << "%r_isnan = fcmp uno " << ti << " " << v << ", " << v << "\n"
                  << "%r_v = select i1 %r_isnan, " << ti << " " << shape.init << ", " << ti << " "
                  << v << "\n";
                return "%r_v";
            }
            if (in.kind == 'b') {
                // b8 elements are truth values.
                k << "%r_nz = icmp ne i8 " << v << ", 0\n"
                  << "%r_v = zext i1 %r_nz to i8\n";
                return "%r_v";
            }
            return v;
        case ql_and_t:
        case ql_or_t:
        case ql_notzero_t:
            // NaN is not zero; -0.0 is.
            if (in.kind == 'f')
                k << "%r_nz = fcmp une " << ti << " " << v << ", 0x0000000000000000\n";
            else
                k << "%r_nz = icmp ne " << ti << " " << v << ", 0\n";
            k << "%r_v = zext i1 %r_nz to " << to << "\n";
            return "%r_v";
        default:
            break;
    }
    // Sums and products: the value conversion, then the NaN substitute.
    std::string cur = v;
    const char *cast = nullptr;
    if (!isInteger(in) && !isInteger(acc)) {
        if (in.bits < acc.bits) cast = "fpext";
        if (in.bits > acc.bits) cast = "fptrunc";
    } else if (isInteger(in) && !isInteger(acc)) {
        cast = isSigned(in) ? "sitofp" : "uitofp";
    } else if (isInteger(in) && isInteger(acc)) {
        if (in.bits < acc.bits) cast = isSigned(in) ? "sext" : "zext";
        if (in.bits > acc.bits) cast = "trunc";
    } else {
        cast = isSigned(acc) ? "fptosi" : "fptoui";
    }
    if (cast) {
        k << "%r_cv = " << cast << " " << ti << " " << cur << " to " << to << "\n";
        cur = "%r_cv";
    }
    if (shape.changeNan && acc.kind == 'f') {
        k << "%r_cn = fcmp uno " << to << " " << cur << ", " << cur << "\n"
          << "%r_cs = select i1 %r_cn, " << to << " %r_nanval, " << to << " " << cur << "\n";
        cur = "%r_cs";
    }
    return cur;
}

// "%r_accn" = binOp(v, %r_acc), the element first as in the reduction
// kernels' loops: on equal keys of minimum and maximum the running value
// stays, and a NaN running value (the start value) gives way to the element.
void combine(std::ostream &k, const FusedReduceShape &shape, const std::string &v) {
    const IrScalar &acc = shape.acc;
    const std::string to = acc.ir;
    const bool fp = acc.kind == 'f';
    switch (shape.op) {
        case ql_add_t:
        case ql_notzero_t:
            k << "%r_accn = " << (fp ? "fadd " : "add ") << to << " " << v << ", %r_acc\n";
            return;
        case ql_mul_t:
            k << "%r_accn = " << (fp ? "fmul " : "mul ") << to << " " << v << ", %r_acc\n";
            return;
        case ql_and_t:
            k << "%r_accn = and " << to << " " << v << ", %r_acc\n";
            return;
        case ql_or_t:
            k << "%r_accn = or " << to << " " << v << ", %r_acc\n";
            return;
        default:
            break;
    }
    const bool less = shape.op == ql_min_t;
    const char *test = fp                ? (less ? "fcmp olt " : "fcmp ogt ")
                       : acc.kind == 'u' ? (less ? "icmp ult " : "icmp ugt ")
                                         : (less ? "icmp slt " : "icmp sgt ");
    if (fp) {
        k << "%r_less = " << test << to << " " << v << ", %r_acc\n"
          << "%r_none = fcmp uno " << to << " %r_acc, %r_acc\n"
          << "%r_keep = or i1 %r_less, %r_none\n";
    } else {
        k << "%r_keep = " << test << to << " " << v << ", %r_acc\n";
    }
    k << "%r_accn = select i1 %r_keep, " << to << " " << v << ", " << to << " %r_acc\n";
}

// The thread's coordinates from its index %r_gid among threads numbered
// as the elements of extents %r_pd0..%r_pd3, the walked dimension d's as
// coordinate(d, d).
void threadCoordinates(std::ostream &k, int d) {
    k << coordinate(0, d) << " = urem i32 %r_gid, %r_pd0\n"
      << "%r_q1 = udiv i32 %r_gid, %r_pd0\n"
      << coordinate(1, d) << " = urem i32 %r_q1, %r_pd1\n"
      << "%r_q2 = udiv i32 %r_q1, %r_pd1\n"
      << coordinate(2, d) << " = urem i32 %r_q2, %r_pd2\n"
      << coordinate(3, d) << " = udiv i32 %r_q2, %r_pd2\n";
}

// For a linear tree: the linear index of position 0 of the thread's run in
// the extents %r_ed0..%r_ed3, and the products its step along d is made of.
void linearBase(std::ostream &k, int d) {
    auto at = [&](int j) { return j == d ? std::string("0") : "%id" + std::to_string(j); };
    k << "%r_l2 = mul i32 " << at(3) << ", %r_ed2\n"
      << "%r_m2 = add i32 %r_l2, " << at(2) << "\n"
      << "%r_l1 = mul i32 %r_m2, %r_ed1\n"
      << "%r_m1 = add i32 %r_l1, " << at(1) << "\n"
      << "%r_l0 = mul i32 %r_m1, %r_ed0\n"
      << "%r_base = add i32 %r_l0, " << at(0) << "\n"
      << "%r_e01 = mul i32 %r_ed0, %r_ed1\n"
      << "%r_e012 = mul i32 %r_e01, %r_ed2\n";
}

// For a linear tree, inside the loop: the linear index %idx of the
// position %id<d>.
void linearIndex(std::ostream &k, int d) {
    static const char *const step[4] = {"1", "%r_ed0", "%r_e01", "%r_e012"};
    k << "%r_lstep = mul i32 %id" << d << ", " << step[d] << "\n"
      << "%r_lin = add i32 %r_base, %r_lstep\n"
      << "%idx = sext i32 %r_lin to i64\n";
}

// The loop over a thread's positions along d, entered from block entry:
// %id<d> from first, stepped in the body to %r_next; the accumulators' phis
// (over the same two blocks); the test against the extent, which leaves for
// r_done; and the body's first block r_body, with the linear index.
void loopHead(std::ostream &k, int d, bool linear, const std::string &first,
              const std::string &entry, const std::string &phis) {
    const std::string id = "%id" + std::to_string(d);
    k << "br label %r_head\n"
      << "\nr_head:\n"
      << id << " = phi i32 [ " << first << ", " << entry << " ], [ %r_next, %r_body ]\n"
      << phis << "%r_more = icmp slt i32 " << id << ", %r_ed" << d << "\n"
      << "br i1 %r_more, label %r_body, label %r_done\n"
      << "\nr_body:\n";
    if (linear) linearIndex(k, d);
    k << "\n";
}

// What the two kernels of this file write alike: the module's head, the
// leaves' parameters, index code and statements, and the closing metadata.
struct TreeLoopWriter {
    common::TextStream kernel;
    common::TextStream paramTypes;
    JIT::DeclarationSet decls;

    void open(const std::string &name, JIT::Node &) {
        kernel << kIrHeader << "define void " << name << " (\n";
    }
    void params(JIT::Node &root, bool linear) { root.declareParams(kernel, paramTypes, linear); }
    void index(JIT::Node &root, bool linear) { root.emitIndexCode(kernel, linear); }
    void statements(JIT::Node &root, bool linear) { root.emitCalls(kernel, decls, linear); }

    // The declarations and the kernel annotation; ownTypes are the types of
    // the kernel's own parameters, after the leaves'.
    std::string close(const std::string &name, const std::string &ownTypes) {
        for (const auto &decl : decls) kernel << decl.first << "\n";
        kernel << kIrIntrinsics;
        kernel << "!nvvm.annotations = !{!1}\n"
               << "!1 = !{void (\n"
               << paramTypes.str() << ownTypes << "\n)* " << name << ",\n "
               << "!\"kernel\", i32 1}\n"
               << "!nvvmir.version = !{!2}\n"
               << "!2 = !{i32 2, i32 0}\n";
        return kernel.str();
    }
};

struct ReduceIrWriter : TreeLoopWriter {
    const FusedReduceShape &shape;

    explicit ReduceIrWriter(const FusedReduceShape &s) : shape(s) {}

    // The kernel's own parameters, the thread's coordinates in the partials
    // and the head of the loop over its run: "%id" of the walked dimension
    // steps by the segment count while it stays inside the extent.
    void prologue(const std::string &, JIT::Node &, bool linear) {
        const std::string acc = shape.acc.ir;
        const int d = shape.dim;
        kernel << acc << "* %r_out,\n"
               << "i32 %r_pd0, i32 %r_pd1, i32 %r_pd2, i32 %r_pd3,\n"
               << "i32 %r_ed0, i32 %r_ed1, i32 %r_ed2, i32 %r_ed3";
        if (shape.changeNan) kernel << ",\n" << acc << " %r_nanval";
        kernel << ") {\n\n" << kIrEntryRegisters << kPartialIndex;
        threadCoordinates(kernel, d);
        if (linear) linearBase(kernel, d);
        loopHead(
            kernel, d, linear, "%r_seg", "%r_start",
            "%r_acc = phi " + acc + " [ " + shape.init + ", %r_start ], [ %r_accn, %r_body ]\n");
    }

    // The root's value into the accumulator, the loop's step, and after the
    // loop the accumulator into the thread's partial.
    void store(JIT::Node &root) {
        const std::string acc = shape.acc.ir;
        const std::string value = transform(kernel, shape, "%val" + std::to_string(root.id()));
        combine(kernel, shape, value);
        kernel << "%r_next = add i32 %id" << shape.dim << ", %r_pd" << shape.dim << "\n"
               << "br label %r_head\n"
               << "\nr_done:\n"
               << "%r_gidx = sext i32 %r_gid to i64\n"
               << "%r_outIdx = getelementptr inbounds " << acc << ", " << acc
               << "* %r_out, i64 %r_gidx\n"
               << "store " << acc << " %r_acc, " << acc << "* %r_outIdx\n"
               << "br label %r_end\n"
               << "\nr_end:\n"
               << "ret void\n"
               << "\n}\n\n";
    }
    std::string finish(const std::string &name, JIT::Node &) {
        std::string own = std::string(shape.acc.ir) + "*,\n" + kReduceParamTypes;
        if (shape.changeNan) own += std::string(",\n") + shape.acc.ir;
        return close(name, own);
    }
};

// The kernel of several sums of one pass: ReduceIrWriter's loop, with one
// accumulator per operand of the root, each combined as combine() combines
// a sum's value (the element first) and stored to its own output.
struct SumsIrWriter : TreeLoopWriter {
    const IrScalar &type;
    const std::string &init;
    int dim;

    SumsIrWriter(const IrScalar &t, const std::string &i, int d) : type(t), init(i), dim(d) {}

    void prologue(const std::string &, JIT::Node &root, bool linear) {
        const std::string t = type.ir;
        const size_t count = root.operands().size();
        for (size_t k = 0; k < count; ++k) kernel << t << "* %r_out" << k << ",\n";
        kernel << "i32 %r_pd0, i32 %r_pd1, i32 %r_pd2, i32 %r_pd3,\n"
               << "i32 %r_ed0, i32 %r_ed1, i32 %r_ed2, i32 %r_ed3) {\n\n"
               << kIrEntryRegisters << kPartialIndex;
        threadCoordinates(kernel, dim);
        if (linear) linearBase(kernel, dim);
        std::string phis;
        for (size_t k = 0; k < count; ++k) {
            const std::string n = std::to_string(k);
            phis += "%r_acc" + n + " = phi " + t + " [ " + init + ", %r_start ], [ %r_accn" + n +
                    ", %r_body ]\n";
        }
        loopHead(kernel, dim, linear, "%r_seg", "%r_start", phis);
    }

    // The operands' statements only: the root holds them and has no value.
    void statements(JIT::Node &root, bool linear) {
        for (const JIT::NodeHandle &operand : root.operands())
            operand->emitCalls(kernel, decls, linear);
    }

    void store(JIT::Node &root) {
        const std::string t = type.ir;
        const auto &operands = root.operands();
        for (size_t k = 0; k < operands.size(); ++k)
            kernel << "%r_accn" << k << " = fadd " << t << " %val" << operands[k]->id()
                   << ", %r_acc" << k << "\n";
        kernel << "%r_next = add i32 %id" << dim << ", %r_pd" << dim << "\n"
               << "br label %r_head\n"
               << "\nr_done:\n"
               << "%r_gidx = sext i32 %r_gid to i64\n";
        for (size_t k = 0; k < operands.size(); ++k)
            kernel << "%r_outIdx" << k << " = getelementptr inbounds " << t << ", " << t
                   << "* %r_out" << k << ", i64 %r_gidx\n"
                   << "store " << t << " %r_acc" << k << ", " << t << "* %r_outIdx" << k << "\n";
        kernel << "br label %r_end\n"
               << "\nr_end:\n"
               << "ret void\n"
               << "\n}\n\n";
    }
    std::string finish(const std::string &name, JIT::Node &root) {
        std::string own;
        for (size_t k = 0; k < root.operands().size(); ++k) own += std::string(type.ir) + "*,\n";
        return close(name, own + kReduceParamTypes);
    }
};

// The double constants of the means kernel, as IR hexadecimals.
const char *const kIrDoubleMax = "0x7FEFFFFFFFFFFFFF";
const char *const kIrDoubleLowest = "0xFFEFFFFFFFFFFFFF";
const char *const kIrInfinity = "0x7FF0000000000000";
const char *const kIrMinusInfinity = "0xFFF0000000000000";
const char *const kIrNaN = "0x7FF8000000000000";

// %name = |v| (double).
void absolute(std::ostream &k, const std::string &name, const std::string &v) {
    k << name << "_neg = fcmp olt double " << v << ", 0x0000000000000000\n"
      << name << "_minus = fsub double 0x8000000000000000, " << v << "\n"
      << name << " = select i1 " << name << "_neg, double " << name << "_minus, double " << v
      << "\n";
}

// The means kernel: one thread per line. A line whose sum is finite gets
// the sum over the count in the type; only a line whose sum is not takes
// its coordinates and walks the tree along the line, the rules of
// array/statistics_means_rules.h written out in IR (each value in double
// times the scale into a compensated sum, the non-finite ones flagged).
struct MeansIrWriter : TreeLoopWriter {
    const IrScalar &type;
    int dim;

    MeansIrWriter(const IrScalar &t, int d) : type(t), dim(d) {}

    void prologue(const std::string &, JIT::Node &, bool linear) {
        const std::string t = type.ir;
        const int d = dim;
        kernel << t << "* %r_out,\n"
               << t << "* %r_sums,\n"
               << "i32 %r_pd0, i32 %r_pd1, i32 %r_pd2, i32 %r_pd3,\n"
               << "i32 %r_ed0, i32 %r_ed1, i32 %r_ed2, i32 %r_ed3,\n"
               << t << " %r_count, double %r_dcount, double %r_scale) {\n\n"
               << kIrEntryRegisters << kPartialIndex << "%r_gidx = sext i32 %r_gid to i64\n"
               << "%r_sumAt = getelementptr inbounds " << t << ", " << t
               << "* %r_sums, i64 %r_gidx\n"
               << "%r_s = load " << t << ", " << t << "* %r_sumAt\n"
               << "%r_outAt = getelementptr inbounds " << t << ", " << t
               << "* %r_out, i64 %r_gidx\n"
               << "%r_sd = fsub " << t << " %r_s, %r_s\n"
               << "%r_finite = fcmp oeq " << t << " %r_sd, 0x0000000000000000\n"
               << "br i1 %r_finite, label %r_quick, label %r_redo\n"
               << "\nr_quick:\n"
               << "%r_q = fdiv " << t << " %r_s, %r_count\n"
               << "store " << t << " %r_q, " << t << "* %r_outAt\n"
               << "br label %r_end\n"
               << "\nr_redo:\n";
        threadCoordinates(kernel, d);
        if (linear) linearBase(kernel, d);
        loopHead(kernel, d, linear, "0", "%r_redo",
                 "%r_sum = phi double [ 0x0000000000000000, %r_redo ], [ %r_sumn, %r_body ]\n"
                 "%r_comp = phi double [ 0x0000000000000000, %r_redo ], [ %r_compn, %r_body ]\n"
                 "%r_nan = phi i1 [ false, %r_redo ], [ %r_nann, %r_body ]\n"
                 "%r_above = phi i1 [ false, %r_redo ], [ %r_aboven, %r_body ]\n"
                 "%r_below = phi i1 [ false, %r_redo ], [ %r_belown, %r_body ]\n");
    }

    // The value into the line's compensated sum (ql_mean_redo_add), the
    // loop's step, and after the loop the line's mean (ql_mean_redo_finish)
    // in the type.
    void store(JIT::Node &root) {
        const std::string t = type.ir;
        const std::string val = "%val" + std::to_string(root.id());
        std::string v0 = val;
        if (type.bits < 64) {
            kernel << "%r_v0 = fpext " << t << " " << val << " to double\n";
            v0 = "%r_v0";
        }
        kernel << "%r_v = fmul double " << v0 << ", %r_scale\n"
               << "%r_isnan = fcmp uno double %r_v, %r_v\n"
               << "%r_isabove = fcmp ogt double %r_v, " << kIrDoubleMax << "\n"
               << "%r_isbelow = fcmp olt double %r_v, " << kIrDoubleLowest << "\n"
               << "%r_nann = or i1 %r_nan, %r_isnan\n"
               << "%r_aboven = or i1 %r_above, %r_isabove\n"
               << "%r_belown = or i1 %r_below, %r_isbelow\n"
               << "%r_odd1 = or i1 %r_isnan, %r_isabove\n"
               << "%r_odd = or i1 %r_odd1, %r_isbelow\n"
               << "%r_t = fadd double %r_sum, %r_v\n";
        absolute(kernel, "%r_as", "%r_sum");
        absolute(kernel, "%r_av", "%r_v");
        kernel << "%r_big = fcmp oge double %r_as, %r_av\n"
               << "%r_d1 = fsub double %r_sum, %r_t\n"
               << "%r_e1 = fadd double %r_d1, %r_v\n"
               << "%r_d2 = fsub double %r_v, %r_t\n"
               << "%r_e2 = fadd double %r_d2, %r_sum\n"
               << "%r_e = select i1 %r_big, double %r_e1, double %r_e2\n"
               << "%r_compa = fadd double %r_comp, %r_e\n"
               << "%r_sumn = select i1 %r_odd, double %r_sum, double %r_t\n"
               << "%r_compn = select i1 %r_odd, double %r_comp, double %r_compa\n"
               << "%r_next = add i32 %id" << dim << ", 1\n"
               << "br label %r_head\n"
               << "\nr_done:\n"
               << "%r_total = fadd double %r_sum, %r_comp\n";
        absolute(kernel, "%r_at", "%r_total");
        // The scaled sum back at the data's scale before the division where
        // that is exact, so that a mean far below the data keeps its places.
        kernel << "%r_lim = fmul double " << kIrDoubleMax << ", %r_scale\n"
               << "%r_unscaled = fcmp ole double %r_at, %r_lim\n"
               << "%r_u1 = fdiv double %r_total, %r_scale\n"
               << "%r_mean1 = fdiv double %r_u1, %r_dcount\n"
               << "%r_u2 = fdiv double %r_total, %r_dcount\n"
               << "%r_mean2 = fdiv double %r_u2, %r_scale\n"
               << "%r_m = select i1 %r_unscaled, double %r_mean1, double %r_mean2\n"
               << "%r_both = and i1 %r_above, %r_below\n"
               << "%r_bad = or i1 %r_nan, %r_both\n"
               << "%r_mb = select i1 %r_below, double " << kIrMinusInfinity << ", double %r_m\n"
               << "%r_ma = select i1 %r_above, double " << kIrInfinity << ", double %r_mb\n"
               << "%r_mean = select i1 %r_bad, double " << kIrNaN << ", double %r_ma\n";
        std::string mean = "%r_mean";
        if (type.bits < 64) {
            kernel << "%r_meant = fptrunc double %r_mean to " << t << "\n";
            mean = "%r_meant";
        }
        kernel << "store " << t << " " << mean << ", " << t << "* %r_outAt\n"
               << "br label %r_end\n"
               << "\nr_end:\n"
               << "ret void\n"
               << "\n}\n\n";
    }
    std::string finish(const std::string &name, JIT::Node &) {
        const std::string t = type.ir;
        return close(name,
                     t + "*,\n" + t + "*,\n" + kReduceParamTypes + ",\n" + t + ", double, double");
    }
};

}  // namespace

std::string fusedReduceNameText(JIT::Node *root, bool linear, const FusedReduceShape &shape) {
    common::TextStream text;
    text << "R" << static_cast<int>(shape.op) << shape.acc.letter << shape.dim
         << (shape.changeNan ? "n" : "k") << "_" << common::jit::nameText(root, linear);
    return text.str();
}

std::string fusedReduceSource(const std::string &name, JIT::Node *root, bool linear,
                              const FusedReduceShape &shape) {
    return common::jit::writeKernel(ReduceIrWriter(shape), name, *root, linear);
}

std::string fusedSumsNameText(JIT::Node *root, bool linear, const IrScalar &type, int dim) {
    common::TextStream text;
    text << "S" << root->operands().size() << type.letter << dim << "_"
         << common::jit::nameText(root, linear);
    return text.str();
}

std::string fusedSumsSource(const std::string &name, JIT::Node *root, bool linear,
                            const IrScalar &type, const std::string &init, int dim) {
    return common::jit::writeKernel(SumsIrWriter(type, init, dim), name, *root, linear);
}

std::string fusedMeansNameText(JIT::Node *root, bool linear, const IrScalar &type, int dim) {
    common::TextStream text;
    text << "M" << type.letter << dim << "_" << common::jit::nameText(root, linear);
    return text.str();
}

std::string fusedMeansSource(const std::string &name, JIT::Node *root, bool linear,
                             const IrScalar &type, int dim) {
    return common::jit::writeKernel(MeansIrWriter(type, dim), name, *root, linear);
}

}  // namespace cuda
