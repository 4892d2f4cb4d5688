#for i in range(2) { context i }
#context undefined-name
