"""Records of the astronomical functions: topocentric and range-azimuth-elevation arrays."""
