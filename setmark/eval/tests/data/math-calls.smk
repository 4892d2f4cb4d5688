$pi(a, b,) + pi(a, x: 1)$
