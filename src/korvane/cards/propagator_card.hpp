// Card4p: the settings of one 4P propagator input card, with the C-level
// methods that fill them with their defaults, write them as the card's
// 80-column line and read them back from one.
#pragma once
#include "kvtk/anyarg.hpp"
#include "kvtk/fields.hpp"

// name, kind, value after load_default (null: left as it is)
#define CARD_4P_FIELDS(X)                          \
    X(geo_model, Int32, 12, nullptr)               \
    X(geo_pert, Int32, 0, nullptr)                 \
    X(drag_pert, Int32, 0, nullptr)                \
    X(solar_rad_pert, Int32, 0, nullptr)           \
    X(lunar_solar_pert, Int32, 0, nullptr)         \
    X(f10, Int32, 0, nullptr)                      \
    X(f10_avg, Int32, 0, nullptr)                  \
    X(ap, Int32, 0, nullptr)                       \
    X(geo_trunc, Int32, 0, nullptr)                \
    X(step_conv, Int32, 0, nullptr)                \
    X(og_pert, Int32, 0, nullptr)                  \
    X(tide_pert, Int32, 0, nullptr)                \
    X(coord_sys, Int32, 0, nullptr)                \
    X(out_coord_sys, Int32, 0, nullptr)            \
    X(reference_offset, Text, "               ", nullptr) \
    X(n_terms, Int32, 4, nullptr)                  \
    X(reeval, Int32, 0, nullptr)                   \
    X(integ_step_mode, Int32, 0, nullptr)          \
    X(interp_mode, Int32, 0, nullptr)              \
    X(input_vector, Int32, 0, nullptr)             \
    X(_decay_control, Int32, 0, nullptr)           \
    X(step_size_method, Int32, 0, nullptr)         \
    X(init_step_size, Double, 1.0, nullptr)        \
    X(card_type, Text, "4P", nullptr)              \
    X(dca_file, Text, nullptr, nullptr)            \
    X(flux_file, Text, nullptr, nullptr)           \
    X(geo_file, Text, nullptr, nullptr)            \
    X(jpl_file, Text, nullptr, nullptr)            \
    X(jpl_start, Text, nullptr, nullptr)           \
    X(jpl_stop, Text, nullptr, nullptr)

struct Card4pObject;

// Published in the class dictionary under __kv_vtable__.  Each runs a Python
// subclass's method of the same name instead, where there is one.
struct Card4pVTab {
    // Sets the defaults; None (also after an override), or null with an exception.
    kvtk::NoneResult (*load_default)(Card4pObject *self);
    // The card's line: a str (None only from an override); .obj null with an exception.
    kvtk::Str (*to_line_4p)(Card4pObject *self);
    // Reads every field from `line_4p`, all or none; None (also after an
    // override), or null with an exception.
    kvtk::NoneResult (*load_line_4p)(Card4pObject *self, kvtk::AnyObject line_4p);
};

struct Card4pObject {
    PyObject_HEAD
    Card4pVTab *vtab;
    CARD_4P_FIELDS(KVTK_FIELD_MEMBER)
};
