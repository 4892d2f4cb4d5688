# Test programs' own sources compile without optimisation: the optimiser takes about half of
# a test source's compile time, and the code the tests exercise lives in the libraries, which
# keep the build's flags.
function(proselane_test_program target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()
