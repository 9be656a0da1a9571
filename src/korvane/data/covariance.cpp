// korvane.data.covariance: the covariance records, each its array of doubles
// (zero when made) shown whole through `data`.
#include "korvane/data/covariance.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// The parts all four records share: the _covariance array and its view, shown as "data". Only the
// class name and title differ from one record to the next.
template <class O, class V>
struct Covariance : kvtk::ArrayDefaults {
    using Object = O;
    using VTab = V;
    static constexpr auto array = &Object::_covariance;
    static constexpr const char *array_name = "_covariance";
    static constexpr auto view = &Object::_covariance_view;
    static constexpr const char *view_property = "data";
    static constexpr const char *view_doc = "The record's values as a view over its storage.";
};

// For example, COVARIANCE_DECL(Covariance33, ...) makes Covariance33Decl with the class
// "korvane.data.covariance.Covariance33".
#define COVARIANCE_DECL(Class, text)                                                        \
    struct Class##Decl : Covariance<Class##Object, Class##VTab> {                           \
        static constexpr const char *cls = "korvane.data.covariance." #Class;               \
        static constexpr const char *title = text;                                          \
    };

COVARIANCE_DECL(CovarianceDiagonal, "Covariance diagonal: the variances of x, y, z, vx, vy, vz (km^2, km^2/s^2)")
COVARIANCE_DECL(CovarianceSigma6, "Covariance sigmas: the standard deviations of x, y, z, vx, vy, vz (km, km/s)")
COVARIANCE_DECL(Covariance33, "Position covariance, 3x3 by rows (km^2)")
COVARIANCE_DECL(Covariance66, "Position and velocity covariance, 6x6 by rows (products of km and km/s)")

bool exec_module(PyObject *m) {
    // The classes are readied in this order, and && stops at the first one that fails.
    return kvtk::ArrayRecord<CovarianceDiagonalDecl>::ready(m) && kvtk::ArrayRecord<CovarianceSigma6Decl>::ready(m) &&
           kvtk::ArrayRecord<Covariance33Decl>::ready(m) && kvtk::ArrayRecord<Covariance66Decl>::ready(m);
}

} // namespace

KVTK_MODULE(covariance, "korvane.data", exec_module)
