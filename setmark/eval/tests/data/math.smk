$a_n^2 + x' + x / 2 + √x + ∛y + (a + b) & = pi$
