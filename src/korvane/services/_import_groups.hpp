// The classes that the service modules import by class when they load, as
// groups composed into each module's list (kvtk::join).  Each entry names the
// module, the class, the instance size of its header's struct and whether
// its method table must be published.
#pragma once
#include "geomkit/matrix4.hpp"
#include "geomkit/matrix4f.hpp"
#include "geomkit/quaternion.hpp"
#include "geomkit/quaternionf.hpp"
#include "geomkit/vector2.hpp"
#include "geomkit/vector3.hpp"
#include "geomkit/vector3f.hpp"
#include "geomkit/vector4.hpp"
#include "geomkit/vector4f.hpp"
#include "korvane/data/combo/conjunction_table.hpp"
#include "korvane/data/covariance.hpp"
#include "korvane/data/double_data_buffer.hpp"
#include "korvane/data/elements/mean_orbit_elements.hpp"
#include "korvane/data/geodetic_point.hpp"
#include "korvane/data/geodetic_state.hpp"
#include "korvane/data/sat/analytic_prop_result.hpp"
#include "korvane/data/sat/covariance_message.hpp"
#include "korvane/data/sat/satellite_state_result.hpp"
#include "korvane/data/sat/sp_prop_result.hpp"
#include "korvane/data/sat/twoline_general.hpp"
#include "korvane/data/sat/twoline_sp.hpp"
#include "korvane/data/time/timing_constants.hpp"
#include "korvane/data/elements/classical_elements.hpp"
#include "korvane/data/elements/equinoctial_elements.hpp"
#include "korvane/data/elements/keplarian_elements.hpp"
#include "korvane/data/elements/osc_keplarian_elements.hpp"
#include "korvane/data/elements/zured_elements.hpp"
#include "korvane/data/keys/base_key.hpp"
#include "korvane/data/keys/observation_key.hpp"
#include "korvane/data/keys/observation_key_table.hpp"
#include "korvane/data/keys/satellite_key.hpp"
#include "korvane/data/keys/satellite_key_table.hpp"
#include "korvane/data/keys/sensor_key.hpp"
#include "korvane/data/keys/sensor_key_table.hpp"
#include "korvane/data/number_array.hpp"
#include "korvane/data/rotas/assoc_factor_table.hpp"
#include "korvane/data/sat/sat_data.hpp"
#include "korvane/data/sat/sp_sat_data.hpp"
#include "korvane/data/sat/sp_vec.hpp"
#include "korvane/data/zured_func/range_azel_table.hpp"
#include "korvane/data/zured_func/topocentric_table.hpp"
#include "kvtk/typeimport.hpp"

// Class `Class` of module `module`, at the size of its struct Class##Object.
#define KORVANE_CLASS(module, Class) kvtk::TypeImport{module, #Class, sizeof(Class##Object)}
// The same for a class that has no method table.
#define KORVANE_CLASS_NO_TABLE(module, Class) kvtk::TypeImport{module, #Class, sizeof(Class##Object), false}

namespace korvane::imports {

using List1 = std::array<kvtk::TypeImport, 1>;

// The nine geomkit classes, each imported with its method table. std::array deduces the length
// from the initialisers, so an entry can be added without touching a count. The look angle module
// joins this whole group into its own list.
inline constexpr std::array vector_classes{
    KORVANE_CLASS("geomkit.vector2", Vector2),         KORVANE_CLASS("geomkit.quaternionf", Quaternionf),
    KORVANE_CLASS("geomkit.matrix4f", Matrix4f),       KORVANE_CLASS("geomkit.vector3f", Vector3f),
    KORVANE_CLASS("geomkit.vector4f", Vector4f),       KORVANE_CLASS("geomkit.vector4", Vector4),
    KORVANE_CLASS("geomkit.quaternion", Quaternion),   KORVANE_CLASS("geomkit.matrix4", Matrix4),
    KORVANE_CLASS("geomkit.vector3", Vector3),
};

// All six buffers come from one module and differ only in the class name. Each entry still takes
// the size of its own Object struct, so every size is checked separately.
inline constexpr std::array double_buffers{
    KORVANE_CLASS("korvane.data.double_data_buffer", DoubleDataBuffer100),
    KORVANE_CLASS("korvane.data.double_data_buffer", DoubleDataBuffer128),
    KORVANE_CLASS("korvane.data.double_data_buffer", DoubleDataBuffer200),
    KORVANE_CLASS("korvane.data.double_data_buffer", DoubleDataBuffer256),
    KORVANE_CLASS("korvane.data.double_data_buffer", DoubleDataBuffer512),
    KORVANE_CLASS("korvane.data.double_data_buffer", DoubleDataBuffer1000),
};

// Four covariance classes from a single module, each sized by its own struct.
inline constexpr std::array covariance_records{
    KORVANE_CLASS("korvane.data.covariance", CovarianceDiagonal),
    KORVANE_CLASS("korvane.data.covariance", CovarianceSigma6),
    KORVANE_CLASS("korvane.data.covariance", Covariance33),
    KORVANE_CLASS("korvane.data.covariance", Covariance66),
};

// List1 wraps a single import, so that one class can be passed to kvtk::join beside the larger
// arrays. _ZuredKey stands alone so that a module can place it ahead of the key classes it needs,
// as the look angle module does before SenKey and SatKey.
inline constexpr List1 base_key{KORVANE_CLASS("korvane.data.keys.base_key", _ZuredKey)};
inline constexpr List1 sat_key{KORVANE_CLASS("korvane.data.keys.satellite_key", SatKey)};
// The two lists joined in their given order, the base key first. Because this is an inline
// constexpr variable, the joined array is produced at compile time.
inline constexpr auto satellite_keys = kvtk::join(base_key, sat_key);
// The key-table classes each come from their own module, one entry per list, so a module imports
// only the keys and tables it uses.
inline constexpr List1 sat_key_list{KORVANE_CLASS("korvane.data.keys.satellite_key_table", SatKeyList)};
inline constexpr List1 sen_key{KORVANE_CLASS("korvane.data.keys.sensor_key", SenKey)};
inline constexpr List1 sen_key_list{KORVANE_CLASS("korvane.data.keys.sensor_key_table", SenKeyList)};
inline constexpr List1 obs_key{KORVANE_CLASS("korvane.data.keys.observation_key", ObsKey)};
inline constexpr List1 obs_key_list{KORVANE_CLASS("korvane.data.keys.observation_key_table", ObsKeyList)};

// Four element classes, each from its own module, all with method tables.
inline constexpr std::array element_records{
    KORVANE_CLASS("korvane.data.elements.zured_elements", _ZuredElements),
    KORVANE_CLASS("korvane.data.elements.keplarian_elements", KeplarianElements),
    KORVANE_CLASS("korvane.data.elements.mean_orbit_elements", MeanKeplarianElements),
    KORVANE_CLASS("korvane.data.elements.osc_keplarian_elements", OscKeplarianElements),
};

// The geodetic point and state classes are separate singletons, so a module can take the state (as
// the look angle module does) without the point.
inline constexpr List1 llh{KORVANE_CLASS("korvane.data.geodetic_point", LLH)};
inline constexpr List1 pos_vel_llh{KORVANE_CLASS("korvane.data.geodetic_state", PosVelLLH)};
inline constexpr List1 time_constants{KORVANE_CLASS("korvane.data.time.timing_constants", TimeConstants)};
// From here through sat_state_prop_data, every class is imported with the table flag false, so its
// method table is not published; the size of its struct is still recorded.
inline constexpr List1 vcm{KORVANE_CLASS_NO_TABLE("korvane.data.sat.covariance_message", Vcm)};
inline constexpr List1 tle_gp{KORVANE_CLASS_NO_TABLE("korvane.data.sat.twoline_general", TleGp)};
inline constexpr List1 tle_sp{KORVANE_CLASS_NO_TABLE("korvane.data.sat.twoline_special", TleSp)};
inline constexpr List1 sp_prop_data{KORVANE_CLASS_NO_TABLE("korvane.data.sat.special_prop_result", SpPropData)};
inline constexpr List1 sgp4_prop_data{KORVANE_CLASS_NO_TABLE("korvane.data.sat.analytic_prop_result", Sgp4PropData)};
inline constexpr List1 sat_state_prop_data{
    KORVANE_CLASS_NO_TABLE("korvane.data.sat.satellite_state_result", SatStatePropData)};

// The table classes, each from its own module and each with a method table.
inline constexpr List1 topocentric_components{
    KORVANE_CLASS("korvane.data.zured_func.topocentric_table", TopocentricComponentsArray)};
inline constexpr List1 range_azel{KORVANE_CLASS("korvane.data.zured_func.range_azel_table", RngAzElArray)};
inline constexpr List1 collisions{KORVANE_CLASS("korvane.data.combo.conjunction_table", CollisionArray)};
inline constexpr List1 association_multipliers{
    KORVANE_CLASS("korvane.data.rotas.assoc_factor_table", AssociationMultiplierArray)};

// NumberArray is kept on its own because the look angle module puts it first in its list.
inline constexpr List1 number_array{KORVANE_CLASS("korvane.data.number_array", NumberArray)};
inline constexpr List1 equinoctial_elements{
    KORVANE_CLASS("korvane.data.elements.equinoctial_elements", EquinoctialElements)};
inline constexpr List1 classical_elements{
    KORVANE_CLASS("korvane.data.elements.classical_elements", ClassicalElements)};
// These three data classes, like the group above, are imported without their method tables.
inline constexpr List1 sat_data{KORVANE_CLASS_NO_TABLE("korvane.data.sat.sat_data", SatData)};
inline constexpr List1 sp_sat_data{KORVANE_CLASS_NO_TABLE("korvane.data.sat.sp_sat_data", SpSatData)};
inline constexpr List1 sp_vec{KORVANE_CLASS_NO_TABLE("korvane.data.sat.sp_vec", SpVec)};

} // namespace korvane::imports
