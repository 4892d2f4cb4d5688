#{ calc = 1 }
