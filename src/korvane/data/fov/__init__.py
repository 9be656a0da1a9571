"""Field-of-view target records."""
