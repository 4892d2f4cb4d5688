#show math.equation: set text(font: "Latin Modern Math")
#stack(dir: ttb, spacing: 4pt, [$sum_(i=1)^n i + y$], [$"w00001"/2$])
