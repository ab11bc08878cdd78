// The reductions of a pending expression on CUDA: the expression is read
// inside the reduction (jit/reduce_text.hpp) instead of being evaluated into
// a temporary of its size that the reduction then reads again, so its inputs
// are read once and nothing of the input's size is written. The shared
// entry (entries/array/reduce.cpp) asks here first and takes its own path when
// these decline; the means along a dimension (entries/array/statistics.cpp)
// ask meansPending, which sums the expression so and divides the sums,
// reading the expression again only along a line whose sum is not finite.
//
// Fused: every operator of the table on the real element types (sum,
// product, minimum, maximum, all-true, any-true, count; the integer and
// floating sums and products to a wider type included), for a pending
// expression with at least one operation. Left to the entry's path:
// evaluated arrays, constants (a tree of one scalar), complex inputs and
// results (their values are pairs the kernel text does not fold), empty
// inputs, whole-array inputs the host finishes (at most kReduceHostLimit
// elements: one small kernel either way), and work beyond the kernel's
// 32-bit indices (the evaluation reports that).
#pragma once

#include <Array.hpp>
#include <device_manager.hpp>
#include <array/reduce.hpp>
#include <jit/reduce_fused.hpp>
#include <jit/types.hpp>

#include <plans/fused_reduce_plan.hpp>
#include <plans/reduce_geometry.hpp>
#include <array/reduce_ops.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace cuda {
namespace kernel {

namespace fused {

template <typename T>
IrScalar irScalar() {
    const char kind = std::is_floating_point<T>::value ? 'f'
                      : std::is_same<T, char>::value   ? 'b'
                      : std::is_signed<T>::value       ? 's'
                                                       : 'u';
    return {irTypeName<T>(), typeLetter<T>(true), kind, int(sizeof(T) * 8)};
}

// A value of T as an IR constant: integers as the signed value of their
// width, floating values as the hexadecimal of their double.
template <typename T>
std::string irConstant(T v) {
    char text[32];
    if constexpr (std::is_floating_point<T>::value) {
        const double d = static_cast<double>(v);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
    } else {
        using S = std::make_signed_t<T>;
        std::snprintf(
            text, sizeof text, "%lld",
            static_cast<long long>(static_cast<S>(static_cast<std::make_unsigned_t<T>>(v))));
    }
    return text;
}

template <typename Ti, typename To, ql_op_t op>
constexpr bool supported() {
    // No floating input converts to an integer result in the table; the
    // complex values are pairs.
    return !common::isComplexType<Ti>() && !common::isComplexType<To>() &&
           !(std::is_floating_point<Ti>::value && !std::is_floating_point<To>::value);
}

template <typename Ti, typename To, ql_op_t op>
FusedReduceShape reduceShape(bool change_nan, int dim) {
    return {op,
            irScalar<Ti>(),
            irScalar<To>(),
            irConstant(common::ReduceOp<op, Ti, To>::init()),
            change_nan && common::canBeNaN<To>() && (op == ql_add_t || op == ql_mul_t),
            dim};
}

// Threads that keep the active device busy.
inline dim_t fillThreads() {
    const cudaDeviceProp prop = deviceProperties(activeDeviceIndex());
    return dim_t(std::max(1, prop.multiProcessorCount)) *
           std::max(1, prop.maxThreadsPerMultiProcessor);
}

// The tree of a pending input with at least one operation, or null.
template <typename Ti>
JIT::Node *pendingTree(const Array<Ti> &in, JIT::NodeHandle &keep) {
    if (in.isEvaluated() || in.elements() == 0) return nullptr;
    keep = in.expressionNode();
    if (!keep || keep->operands().empty()) return nullptr;
    return keep.get();
}

}  // namespace fused

namespace fused {

// The tree of the pending in and the plan of its reduction along dim, or a
// null tree where the reduction does not read in itself.
template <typename Ti, typename To, ql_op_t op>
JIT::Node *alongPlan(const Array<Ti> &in, int dim, JIT::NodeHandle &keep,
                     common::FusedReducePlan &plan) {
    if constexpr (!supported<Ti, To, op>()) {
        return nullptr;
    } else {
        JIT::Node *root = pendingTree(in, keep);
        if (!root) return nullptr;
        const dim_t *dims = in.dims().get();
        plan = common::fusedReducePlan(dims, dim, fillThreads());
        return fusedReduceFits(root, dims, plan) ? root : nullptr;
    }
}

}  // namespace fused

// Writes the reduction along dim of the tree under root (in dims, found
// and planned by fused::alongPlan) into out.
template <typename Ti, typename To, ql_op_t op>
void reduceTreeAlong(Array<To> &out, JIT::Node *root, const dim_t *dims,
                     const common::FusedReducePlan &plan, int dim, bool change_nan, double nanval) {
    const bool linear = root->linearAccess(dims);
    const FusedReduceShape shape = fused::reduceShape<Ti, To, op>(change_nan, dim);
    const To nv = common::scalar<To>(nanval);
    if (plan.segments == 1) {
        // One thread per output element: the threads write the result.
        Param<To> o = out;
        fusedReduceNodes(o.pointer, root, linear, dims, plan, shape, &nv);
        return;
    }
    Array<To> partials = emptyArray<To>(ql::dim4(4, plan.partialDims));
    Param<To> p = partials;
    fusedReduceNodes(p.pointer, root, linear, dims, plan, shape, &nv);
    // Only input elements are substituted: a NaN partial (one holding
    // both infinities) stays NaN.
    reduce<To, To, common::partialsOp<op>()>(out, partials, dim, false, 0);
}

// Writes the reduction of the pending in along dim into out (in's extents
// with 1 along dim) and returns true, or returns false having done nothing.
template <typename Ti, typename To, ql_op_t op>
bool reducePending(Array<To> &out, const Array<Ti> &in, int dim, bool change_nan, double nanval) {
    JIT::NodeHandle keep;
    common::FusedReducePlan plan;
    JIT::Node *root = fused::alongPlan<Ti, To, op>(in, dim, keep, plan);
    if (!root) return false;
    if constexpr (fused::supported<Ti, To, op>())
        reduceTreeAlong<Ti, To, op>(out, root, in.dims().get(), plan, dim, change_nan, nanval);
    return true;
}

// Writes into out (in's extents with 1 along dim) the means along dim of the
// pending in and returns true, or returns false having done nothing where
// reducePending would not sum in itself. The sums are taken as that sum
// takes them; a line whose sum is finite then gets sum / n in T, and only a
// line whose sum is not has its expression evaluated, along the line inside
// the means kernel, and taken as rescuedMeans takes it: nothing of in's size
// is stored and nothing is read on the host.
template <typename T>
bool meansPending(Array<T> &out, const Array<T> &in, int dim) {
    if constexpr (!std::is_floating_point<T>::value) {
        return false;
    } else {
        JIT::NodeHandle keep;
        common::FusedReducePlan plan;
        JIT::Node *root = fused::alongPlan<T, T, ql_add_t>(in, dim, keep, plan);
        if (!root) return false;
        const dim_t *dims = in.dims().get();
        Array<T> sums = emptyArray<T>(out.dims());
        reduceTreeAlong<T, T, ql_add_t>(sums, root, dims, plan, dim, false, 0);
        Param<T> o = out;
        const CParam<T> s = sums;
        fusedMeansNodes(o.pointer, s.pointer, root, root->linearAccess(dims), dims, dim,
                        fused::irScalar<T>());
        return true;
    }
}

// Sets out to the sums along dim of the pending arrays of in (2 to 8 of
// one floating type and extents), taken in one pass that reads the trees'
// inputs once, and returns true; or returns false having done nothing where
// one of them would not be summed inside its reduction. Each sum is the one
// reducePending takes: the same plan, each partial the same additions in
// the same order and the partials reduced the same way, so the values are
// those of separate sums.
template <typename T>
bool sumsPending(std::vector<Array<T>> &out, const std::vector<Array<T>> &in, int dim) {
    if constexpr (!std::is_floating_point<T>::value) {
        return false;
    } else {
        const size_t count = in.size();
        if (count < 2 || count > 8) return false;
        std::vector<JIT::NodeHandle> operands(count);
        const ql::dim4 &idims = in[0].dims();
        for (size_t k = 0; k < count; ++k)
            if (in[k].dims() != idims || !fused::pendingTree(in[k], operands[k])) return false;
        // A node that only holds the trees: the kernel computes their values
        // and never its own.
        JIT::NodeHandle joined(
            new JIT::OpNode(irTypeName<T>(), typeLetter<T>(true), "sums", operands, ql_add_t));
        const dim_t *dims = idims.get();
        const common::FusedReducePlan plan =
            common::fusedReducePlan(dims, dim, fused::fillThreads());
        if (!fusedReduceFits(joined.get(), dims, plan)) return false;
        ql::dim4 odims = idims;
        odims[dim] = 1;
        const std::string init = fused::irConstant(common::ReduceOp<ql_add_t, T, T>::init());
        const bool linear = joined->linearAccess(dims);
        std::vector<Array<T>> partials;
        std::vector<void *> pointers;
        for (size_t k = 0; k < count; ++k) out.push_back(emptyArray<T>(odims));
        // With one segment the threads write the sums themselves.
        if (plan.segments > 1)
            for (size_t k = 0; k < count; ++k)
                partials.push_back(emptyArray<T>(ql::dim4(4, plan.partialDims)));
        for (Array<T> &a : plan.segments == 1 ? out : partials)
            pointers.push_back(Param<T>(a).pointer);
        fusedSumsNodes(pointers.data(), joined.get(), linear, dims, plan, fused::irScalar<T>(),
                       init);
        for (size_t k = 0; k < partials.size(); ++k)
            reduce<T, T, common::partialsOp<ql_add_t>()>(out[k], partials[k], dim, false, 0);
        return true;
    }
}

// The correlation coefficient's four sums have no pass of their own: the
// shared entry sums the pending products in one pass (sumsPending).
template <typename T, typename Column>
bool correlationSums(std::vector<Array<T>> &, const Column &, const Column &, const Array<T> &) {
    return false;
}

// Sets result to the reduction of every element of the pending in and
// returns true, or returns false having done nothing.
template <typename Ti, typename To, ql_op_t op>
bool reduceAllPending(const Array<Ti> &in, bool change_nan, double nanval, To &result) {
    if constexpr (!fused::supported<Ti, To, op>()) {
        return false;
    } else {
        JIT::NodeHandle keep;
        JIT::Node *root = fused::pendingTree(in, keep);
        if (!root || in.elements() <= common::kReduceHostLimit) return false;
        const dim_t *dims = in.dims().get();
        // A tree whose leaves all read at the linear index is one run of
        // elements; otherwise the threads walk its longest dimension.
        const bool linear = root->linearAccess(dims);
        const dim_t run[4] = {in.elements(), 1, 1, 1};
        const dim_t *indexed = linear ? run : dims;
        const int dim = linear ? 0 : common::fusedWholeArrayDim(dims);
        const common::FusedReducePlan plan =
            common::fusedReducePlan(indexed, dim, fused::fillThreads());
        if (!fusedReduceFits(root, indexed, plan)) return false;
        const FusedReduceShape shape = fused::reduceShape<Ti, To, op>(change_nan, dim);
        const To nv = common::scalar<To>(nanval);
        Array<To> partials = emptyArray<To>(ql::dim4(4, plan.partialDims));
        Param<To> p = partials;
        fusedReduceNodes(p.pointer, root, linear, indexed, plan, shape, &nv);
        // As the whole-array finish of the entry's path, the partials
        // combine without a NaN substitute.
        result = reduce_all<To, To, common::partialsOp<op>()>(partials, false, 0);
        return true;
    }
}

}  // namespace kernel
}  // namespace cuda
