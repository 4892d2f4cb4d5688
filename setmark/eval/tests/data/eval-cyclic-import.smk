#eval("import \"eval-cyclic-import.smk\"")
