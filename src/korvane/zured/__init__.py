"""Maneuver planning and the Lambert solvers it stands on."""
