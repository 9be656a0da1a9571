"""Library keys, key lists and key arrays."""
