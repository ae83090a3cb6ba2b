;; devcount.lsp: the command DEVCOUNT, which counts the devices of the drawing
;; (block references whose name begins with KVD). tabrun's example menu loads it.
(defun c:DEVCOUNT (/ devices)
  (setq devices (ssget "X" '((0 . "INSERT") (2 . "KVD*"))))
  (princ (strcat "機器: " (itoa (if devices (sslength devices) 0)) " 個"))
  (princ))
