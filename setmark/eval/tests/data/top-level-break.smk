a
#break
