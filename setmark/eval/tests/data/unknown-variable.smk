a #foo b
