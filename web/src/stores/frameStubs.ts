// Stand-ins for the stores of features not built yet: each holds just the state the frame reads,
// and no logic, until the feature's real store replaces it.

