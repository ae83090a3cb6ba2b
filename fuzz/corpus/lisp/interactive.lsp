#select all
#select W 0,0 100,100
#pick 30
(sslength (ssget)) (ssget '((0 . "INSERT"))) (entsel "Pick: ") (entsel)
