// LamodLook (korvane.data.lamod.lookangle_record): the result of one look of
// a sensor-satellite pair, which the library writes in place: the look code,
// six look values and the sensor's and the satellite's PosVelLLH.
//
// The look-angle service hands the library, in this order:
//   LamodLook_look_code(look)   address of look_code
//   look->vtab->to_ptr(look)    the six look values (slot 0)
//   LamodLook_sen_elts(look)    the sensor's nine doubles, through PosVelLLH's table
//   LamodLook_sat_elts(look)    the satellite's, likewise
// The two state accessors refuse None (left only by a collector clear) with
// TypeError "Argument 'sen_elts' must not be None" and give no address.
#pragma once
#include "korvane/data/geodetic_state.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/view.hpp"

struct LamodLookObject;

struct LamodLookVTab {
    double *(*to_ptr)(LamodLookObject *self);  // slot 0: address of the first look value
};

struct LamodLookObject {
    PyObject_HEAD
    LamodLookVTab *vtab;
    int32_t look_code;      // 0 valid look, 1 failed the horizon break test, 2 failed the sensor's limits; -1 until written
    double _look_array[6];  // time (days since 1950 UTC), minutes since epoch, el, az (degrees), range (km), range rate (km/s)
    kvtk::View _look_view;  // over _look_array itself
    PyObject *sen_elts;     // PosVelLLH
    PyObject *sat_elts;     // PosVelLLH
};

inline int32_t *LamodLook_look_code(LamodLookObject *self) { return &self->look_code; }
inline double *LamodLook_sen_elts(LamodLookObject *self) { return pos_vel_llh_doubles(self->sen_elts, "sen_elts"); }
inline double *LamodLook_sat_elts(LamodLookObject *self) { return pos_vel_llh_doubles(self->sat_elts, "sat_elts"); }

namespace korvane {

// How LamodLook() builds a record, the one construction of the class and of
// the modules that make its records themselves
// (kvtk::ArrayRecord<LamodLookShape>::make_as): the view over its own
// array, two new PosVelLLH made before it (each module holding PosVelLLH in
// its own `states`, imported when it loads), the look code -1 (nothing
// written yet).
struct LamodLookShape : kvtk::ArrayDefaults {
    using Object = LamodLookObject;
    using VTab = LamodLookVTab;
    static constexpr auto array = &Object::_look_array;
    static constexpr auto view = &Object::_look_view;
    static constexpr PyObject *Object::*objects[] = {&Object::sen_elts, &Object::sat_elts};
    static inline kvtk::MadeClass<PosVelLLHObject> states;
    static constexpr const kvtk::MadeClass<PosVelLLHObject> *object_classes[] = {&states, &states};
    static bool construct(Object *self) {
        self->look_code = -1;
        return true;
    }
};

} // namespace korvane
