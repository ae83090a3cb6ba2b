(+ 1 2) (- 2147483647 -1) (* 1.5 2) (/ 7 2) (rem 7 3) (expt 2 10) (fix 2.5e9) (sqrt 2) (atan 1 1) (lsh 1 31) (logand 7 3) (max 1 2.0) (gcd 12 18)
