// MeanKeplarianElements (korvane.data.elements.mean_orbit_elements): mean
// Keplerian elements in KeplarianElements' storage, with its one-slot method
// table copied unchanged.  _elements holds, in this order: semi-major axis
// (km), eccentricity, inclination, mean anomaly, right ascension of the
// ascending node, argument of perigee (degrees).
#pragma once
#include "korvane/data/elements/keplarian_elements.hpp"

using MeanKeplarianElementsObject = KeplarianElementsObject;
using MeanKeplarianElementsVTab = KeplarianElementsVTab;
