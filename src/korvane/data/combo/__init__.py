"""Collision distance and probability records."""
