(setq x nil) (repeat 200 (setq x (list x))) (length x) (equal x (read (vl-prin1-to-string x)))
