"""Observation-association records."""
