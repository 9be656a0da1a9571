"""Look-angle records: the look, its passes, concurrent-view options and orbiting-sensor view data."""
