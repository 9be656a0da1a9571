"""Typed, fast object interface from Python to the native astrodynamics library."""
