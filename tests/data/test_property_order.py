"""Every record's properties stand in its class in the order its
documentation lists them (the order a reader of the class meets them)."""

import importlib

import pytest

# module, class, properties in order (those the class defines itself)
ORDERS = [
    ("korvane.data.keys.base_key", "_ZuredKey", ["key", "errors", "is_loaded", "has_errors"]),
    ("korvane.data.keys.satellite_key", "SatKey", ["key", "is_initialized"]),
    ("korvane.data.keys.observation_key_pair", "ThreeObsKeyArray", ["observation1", "observation2", "observation3"]),
    ("korvane.data.geodetic_state", "PosVelLLH",
     ["pos_x", "pos_y", "pos_z", "vel_x", "vel_y", "vel_z", "lat", "lon", "height"]),
    ("korvane.data.time.timing_constants", "TimeConstants",
     ["tai_minus_utc", "ut1_minus_utc", "ut1_rate", "polar_x", "polar_y"]),
    ("korvane.data.geodetic_point", "LLH", ["lat", "lon", "height", "ptr"]),
    ("korvane.data.elements.mean_orbit_elements", "MeanKeplarianElements", ["a", "ecc", "inc", "ma", "raan", "aop"]),
    ("korvane.data.elements.frame_state", "_ZuredState", ["time", "pos", "vel"]),
    ("korvane.data.sat.analytic_prop_result", "Sgp4PropData", ["time_utc", "time_mse", "pos", "vel", "llh"]),
    ("korvane.data.lamod.lookangle_record", "LamodLook",
     ["look_code", "look_array", "time_utc", "time_mse", "el", "az", "rng", "rng_rate", "sen_elts", "sat_elts"]),
    ("korvane.data.lamod.pass_event_table", "RiseCulmSetTime", ["rise_tai", "culm_tai", "set_tai"]),
    ("korvane.data.fov.fov_target_table", "FovTarget", ["id", "type", "elem1", "elem2", "elem3", "size"]),
    ("korvane.data.lamod.joint_view_settings", "ConcurrentViewOptions",
     ["view_option", "sensors", "sensor1", "sensor2", "sensor3"]),
    ("korvane.data.lamod.orbit_sensor_view", "OrbSenViewData",
     ["sun_uv", "moon_uv", "moon_sen_sat", "sun_earth_sat", "sun_earth_sen", "sun_sen_sat", "solar_aspect_angle",
      "boresight1", "boresight2", "boresight_az1", "boresight_az2", "boresight_el1", "boresight_el2"]),
    ("korvane.data.zured_func.topocentric_table", "TopocentricComponentsArray",
     ["ra", "dec", "az", "el", "rng", "ra_rate", "dec_rate", "az_rate", "el_rate", "rng_rate"]),
    ("korvane.data.zured_func.range_azel_table", "RngAzElArray", ["rng", "az", "el", "rng_rate", "az_rate", "el_rate"]),
    ("korvane.data.combo.conjunction_table", "CollisionArray",
     ["distance_square", "poc_square", "distance_circle", "poc_circle"]),
    ("korvane.data.sat.twoline_general", "TleGp",
     ["number", "security_classification", "name", "time_year", "time_days", "b_star", "ephemeris_type", "elset_num",
      "inc", "raan", "ecc", "aop", "ma", "mm", "rev_num", "nDot", "nDotDot"]),
    ("korvane.data.sat.twoline_special", "TleSp",
     ["number", "security_classification", "name", "time_year", "time_days", "b_term", "og", "agom", "elset_num",
      "inc", "raan", "ecc", "aop", "ma", "mm", "rev_num"]),
    ("korvane.data.sat.covariance_message", "Vcm",
     ["number", "name", "time_dtg17", "rev_num", "pos_eci", "vel_eci", "geopotential_name", "geo_zonals",
      "geo_tesserals", "drag_model", "lunar_solar", "radiation_pressure", "earth_tides", "intrack_thrust", "b_term",
      "agom", "og", "center_mass_offset", "f10", "f10_avg", "ap_avg", "timing_constants", "nutation_terms",
      "leap_second_time", "integration_mode", "partials_type", "step_mode", "fix_step", "step_selection",
      "step_size", "error_control", "rms"]),
    ("korvane.data.sat.special_prop_result", "SpPropData",
     ["time_mse", "time_utc", "time_ut1", "time_tai", "time_et", "rev_num", "pos_j2k", "vel_j2k"]),
    ("korvane.data.sat.satellite_state_result", "SatStatePropData",
     ["time_utc", "time_mse", "rev_num", "pos", "vel", "llh"]),
    ("korvane.cards.propagator_card", "Card4p",
     ["geo_model", "geo_pert", "drag_pert", "solar_rad_pert", "lunar_solar_pert", "f10", "f10_avg", "ap",
      "geo_trunc", "step_conv", "og_pert", "tide_pert", "coord_sys", "out_coord_sys", "reference_offset", "n_terms",
      "reeval", "integ_step_mode", "interp_mode", "input_vector", "_decay_control", "step_size_method",
      "init_step_size", "card_type", "dca_file", "flux_file", "geo_file", "jpl_file", "jpl_start", "jpl_stop"]),
    ("korvane.zured.maneuver", "SatBurn", ["time", "delta_v"]),
]


@pytest.mark.parametrize("module, cls, order", ORDERS, ids=[o[1] for o in ORDERS])
def test_properties_in_the_documented_order(module, cls, order):
    c = getattr(importlib.import_module(module), cls)
    properties = [n for n, v in vars(c).items() if type(v).__name__ in ("getset_descriptor", "member_descriptor")]
    assert properties == order
