((0 . "LINE"))
