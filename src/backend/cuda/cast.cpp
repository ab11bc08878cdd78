// Cast nodes: a conversion is one call of the "cast" device library inside
// the fused kernel that evaluates the whole tree.
#include <cast.hpp>
#include <tables/instances.hpp>

#include <jit/Node.hpp>
#include <jit/types.hpp>
#include <tables/optypes.hpp>

#include <type_traits>

namespace cuda {

template <typename To, typename Ti>
std::string castOpName() {
    const std::string base = std::string("___mk") + typeLetter<To>(true);
    return unaryFuncName<Ti>(base.c_str());
}

namespace {

template <typename To, typename Ti, bool same = std::is_same<To, Ti>::value>
struct Cast {
    static Array<To> apply(const Array<Ti> &in) {
        JIT::NodeHandle node(new JIT::UnaryNode(irTypeName<To>(), typeLetter<To>(true),
                                                castOpName<To, Ti>(), in.expressionNode(),
                                                ql_cast_t));
        return arrayFromNode<To>(in.dims(), node);
    }
};

template <typename T>
struct Cast<T, T, true> {
    static Array<T> apply(const Array<T> &in) { return in; }
};

}  // namespace

template <typename To, typename Ti>
Array<To> castTo(const Array<Ti> &in) {
    return Cast<To, Ti>::apply(in);
}

// Every ordered pair of element types. castTo never names a same-type
// conversion; its name exists all the same in the "cast" library.
QL_INSTANCES_PAIRS(castOpName, QL_CODES(QL_TYPE_TABLE), QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_PAIRS(castTo, QL_CODES(QL_TYPE_TABLE), QL_CODES(QL_TYPE_TABLE))

}  // namespace cuda
