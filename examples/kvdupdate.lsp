;; kvdupdate.lsp: a stand-in for the product's kvd_ryupdate_ss. After "更新",
;; AttAll types the update expression
;;   (kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)
;; which calls it with the devices whose part number changed; this one prints
;; how many it received and their names.
(defun kvd_ryupdate_ss (ss / i names)
  (if ss
    (progn
      (setq i 0 names "")
      (repeat (sslength ss)
        (setq names (strcat names " " (sds_get_sqname (ssname ss i))) i (1+ i)))
      (princ (strcat "\nkvd_ryupdate_ss: 型番の変わった機器 " (itoa (sslength ss)) " 台:" names)))
    (princ "\nkvd_ryupdate_ss: 型番の変わった機器はありません"))
  (princ))
