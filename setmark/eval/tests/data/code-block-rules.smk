#{ [a]; set math.root([2]); [b]; show: it => [x]; [c] }
