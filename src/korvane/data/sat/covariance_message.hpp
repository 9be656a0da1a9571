// Vcm: the fields of one vector covariance message apart from its covariance
// matrix, set once by the constructor.  No method table.  Text widths and
// number formats in the documentation are the message's; nothing checks them.
#pragma once
#include "kvtk/fields.hpp"

// Each row is X(name, kind, default, doc). KVTK_FIELD_MEMBER expands the list into VcmObject's
// members, and KVTK_FIELD_DEFS expands it into the field table of covariance_message.cpp. Row
// order is therefore member order and, as the class docstring tells users, positional constructor
// order, so moving a row changes positional calls. The time_dtg17 default has 17 characters:
// YYYYDDDHHMMSS is 4+3+2+2+2 = 13 digits, followed by a point and three decimals. og stores the
// message's OG divided by 1000, so a message OG of 5.0 is held as 0.005.
#define VCM_FIELDS(X)                                                                                       \
    X(number, Int32, 0, "Satellite number")                                                                 \
    X(name, Text, "", "Satellite name (A8)")                                                                \
    X(time_dtg17, Text, "0000000000000.000", "Epoch time as a date-time group YYYYDDDHHMMSS.SSS (A17)")    \
    X(rev_num, Int32, 0, "Revolution number")                                                               \
    X(pos_eci, Instance, &vector3_class, "ECI position")                                                    \
    X(vel_eci, Instance, &vector3_class, "ECI velocity")                                                    \
    X(geopotential_name, Text, "WGS-72", "Geopotential model name (A6): WGS-72, WGS-84, EGM-96, ...")       \
    X(geo_zonals, Int32, 0, "Geopotential zonals")                                                          \
    X(geo_tesserals, Int32, 0, "Geopotential tesserals")                                                    \
    X(drag_model, Text, "NONE", "Drag model (A12): NONE, JAC70/MSIS90, ...")                               \
    X(lunar_solar, Text, "OFF", "Lunar-solar perturbations (A3): ON or OFF")                                \
    X(radiation_pressure, Text, "OFF", "Radiation pressure perturbations (A3): ON or OFF")                  \
    X(earth_tides, Text, "OFF", "Earth and ocean tides perturbations (A3): ON or OFF")                      \
    X(intrack_thrust, Text, "OFF", "In-track thrust (A3): ON or OFF")                                       \
    X(b_term, Double, 0.0, "Ballistic coefficient in m^2/kg (E13.10)")                                      \
    X(agom, Double, 0.0, "Solar radiation pressure coefficient in m^2/kg (E13.10)")                         \
    X(og, Double, 0.0, "Outgassing parameter or thrust acceleration in km/s^2 (E13.10): the message's OG / 1000") \
    X(center_mass_offset, Double, 0.0, "Center of mass offset in m")                                        \
    X(f10, Int32, 0, "Solar flux F10 (I3)")                                                                 \
    X(f10_avg, Int32, 0, "Average solar flux F10 (I3)")                                                     \
    X(ap_avg, Double, 0.0, "Average Ap (F5.1)")                                                             \
    X(timing_constants, Instance, &time_constants_class,                                                    \
      "Time constants: 1 TAI minus UTC, 2 UT1 minus UTC, 3 UT1 rate, 4 polar motion X, 5 polar motion Y")   \
    X(nutation_terms, Int32, 0, "Number of nutation terms (I3)")                                            \
    X(leap_second_time, Text, "", "Leap second time")                                                       \
    X(integration_mode, Text, "ASW", "Integration mode (A6): ASW, OSW or SPADOC; SPECTR=1 if ASW, OSW")      \
    X(partials_type, Text, "ANALYTIC", "Type of partial derivatives (A8): ANALYTIC, FULL NUM or FAST NUM")   \
    X(step_mode, Text, "AUTO", "Integrator step mode (A4): AUTO, TIME or S")                                \
    X(fix_step, Text, "OFF", "Fixed step size indicator (A3): ON or OFF")                                   \
    X(step_selection, Text, "AUTO", "Initial step size selection (A6): AUTO or MANUAL")                     \
    X(step_size, Double, 0.0, "Initial integration step size (F8.3)")                                       \
    X(error_control, Double, 0.0, "Integrator error control (E9.3)")                                        \
    X(rms, Double, 0.0, "Weighted RMS of the last differential correction on the satellite (E10.5)")

// The Instance rows name vector3_class and time_constants_class without declaring them, so this
// list can only be expanded where both pointers are in scope. timing_constants documents its five
// values in TimeConstants' element order, with tai_minus_utc first and polar_y last.
struct VcmObject {
    // The Python object header comes first, so a VcmObject pointer can be used as a PyObject
    // pointer.
    PyObject_HEAD
    VCM_FIELDS(KVTK_FIELD_MEMBER)  // vectors: a Vector3 or None; timing_constants: a TimeConstants or None
};
