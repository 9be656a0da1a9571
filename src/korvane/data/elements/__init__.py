"""Orbital element and state records."""
