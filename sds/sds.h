/* The host interface as an SDS application sees it: result buffers, RT codes,
 * entity and selection-set names, and every sds_* operation the add-on calls.
 * The host executable exports these; an application leaves them undefined and
 * binds to them when it is loaded.
 *
 * Contracts, for every operation below:
 *  - Texts both ways are NUL-terminated code page 932.
 *  - What the host returns the application owns: a chain (sds_getargs,
 *    sds_newrb, sds_buildlist, sds_entget) is released with sds_relrb, which
 *    frees its strings too; a string the host writes into the application's
 *    own result buffer (sds_getvar) is malloc'd and released with free(); a
 *    selection set the host makes (sds_ssget, sds_ssadd with no set) is
 *    released with sds_ssfree.
 *  - What the application passes (chains, strings, points) stays its own: the
 *    host copies what it keeps and holds no pointer after the call returns.
 *  - Operations that return int return RTNORM on success and one of the
 *    result codes otherwise, as each line says; sds_defun and sds_printf
 *    differ, as theirs say. */
#ifndef SDS_SDS_H
#define SDS_SDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double sds_real;
typedef sds_real sds_point[3];
/* Entity and selection-set names: two opaque 32-bit words issued by the host. */
typedef int32_t sds_name[2];
/* The host's main window id; 0 when the host has no window. */
typedef uintptr_t sds_hwnd;

/* Value types of a result buffer (RT codes). In entity lists and filters the
 * type is a DXF group code instead. */
enum {
  RTNONE = 5000,    /* no value */
  RTREAL = 5001,    /* rreal */
  RTPOINT = 5002,   /* rpoint, 2D */
  RTSHORT = 5003,   /* rint */
  RTANG = 5004,     /* rreal, radians */
  RTSTR = 5005,     /* rstring */
  RTENAME = 5006,   /* rlname, entity name */
  RTPICKS = 5007,   /* rlname, selection set */
  RTORINT = 5008,   /* rreal, orientation */
  RT3DPOINT = 5009, /* rpoint */
  RTLONG = 5010,    /* rlong */
  RTVOID = 5014,    /* no value, prints nothing */
  RTLB = 5016,      /* list begin */
  RTLE = 5017,      /* list end */
  RTDOTE = 5018,    /* dotted pair: the next value is the cdr */
  RTNIL = 5019,     /* nil */
  RTDXF0 = 5020,    /* group 0 in sds_buildlist, where 0 ends the arguments */
  RTT = 5021        /* T */
};

/* Result codes. The host returns no others (no RTREJ, RTKWORD or RTFAIL). */
enum {
  RTNORM = 5100,   /* success */
  RTERROR = -5001, /* failure: bad arguments, nothing found, refused */
  RTCAN = -5002    /* cancelled by the user (Escape, or "none" typed at a pick) */
};

/* Bytes of the application-path buffer SDS_GetGlobals fills, its NUL included. */
enum { SDS_APP_PATH_SIZE = 512 };

/* Request codes the host sends through sds_link. */
enum { SDS_RQSAVE = 14, SDS_RQEND = 15, SDS_RQQUIT = 16, SDS_RQXLOAD = 100, SDS_RQXUNLD = 101, SDS_RQSUBR = 102 };

/* Reply statuses handed to sds_link. */
enum { RSRSLT = 1, RSERR = 3 };

union sds_u_val {
  sds_real rreal;
  sds_real rpoint[3];
  short rint;
  int32_t rlong;
  char *rstring; /* malloc'd; released by sds_relrb */
  int32_t rlname[2];
};

struct resbuf {
  struct resbuf *rbnext;
  short restype;
  union sds_u_val resval;
};

/* --- Start-up and the request conversation --------------------------------- */

/* Fills app_path (SDS_APP_PATH_SIZE bytes; a longer path is cut) with the
 * application's path name, *main_window with the host's main window id (0
 * without a window) and *reserved with 0; a NULL argument is skipped. */
void SDS_GetGlobals(char *app_path, sds_hwnd *main_window, int32_t *reserved);
/* Opens the conversation; argv[0] is the application's path. RTNORM; RTERROR
 * outside a loaded application. */
int sds_init(int argc, char *argv[]);
/* Hands the previous request's status (RSRSLT or RSERR) to the host and waits
 * for the next request, whose code it returns; RTERROR (negative) outside a
 * loaded application. */
int sds_link(int status);
/* Ends the application; never returns. */
void sds_exit(int code);
/* Registers a LISP function or "c:" command under code. RTNORM; 0 (not an RT
 * code) when refused or name is NULL. The host copies the name. */
int sds_defun(const char *name, short code);
/* Withdraws a registration. RTNORM; RTERROR when this application did not
 * register name under code. */
int sds_undef(const char *name, short code);
/* The code of the function being called; RTERROR outside a call. */
int sds_getfuncode(void);
/* A copy of the call's arguments, NULL when none; released with sds_relrb. */
struct resbuf *sds_getargs(void);
/* Sets the current call's failure message (copied); the host prints it when
 * the call's reply is RSERR. */
void sds_fail(const char *message);

/* --- The handler's LISP value ---------------------------------------------- */
/* Each sets the value the current call returns (a later one replaces it):
 * RTNORM; RTERROR outside a call or for a NULL point, name or bad type. What
 * it is given is copied. */

int sds_retvoid(void);                          /* no value */
int sds_retnil(void);                           /* nil */
int sds_rett(void);                             /* T */
int sds_retint(int value);                      /* an integer */
int sds_retreal(sds_real value);                /* a real */
int sds_retpoint(const sds_point point);        /* a 3D point */
int sds_retstr(const char *text);               /* the string; NULL is "" */
int sds_retname(const sds_name name, int type); /* RTENAME or RTPICKS */
int sds_retlist(const struct resbuf *list);     /* a list nested by RTLB/RTLE */
int sds_retval(const struct resbuf *value);     /* one value */

/* --- Result buffers -------------------------------------------------------- */

/* One zeroed node of the type (a string type's rstring NULL), released with
 * sds_relrb; NULL for a type no node has, or out of memory. */
struct resbuf *sds_newrb(int type);
/* Releases a chain (NULL is none) and the strings of its string-typed nodes,
 * which must be malloc'd or NULL. RTNORM. */
int sds_relrb(struct resbuf *list);
/* A chain from (type, value) pairs ending in 0; each value is typed by its DXF
 * group code or RT code (RTDXF0 stands for group 0), strings copied. Released
 * with sds_relrb; NULL on an unknown type or out of memory. */
struct resbuf *sds_buildlist(int type, ...);

/* --- Entities -------------------------------------------------------------- */

/* The entity's groups in order: -1 name, 0 type, 5 handle, then its data;
 * released with sds_relrb. NULL when the name is unknown or deleted. */
struct resbuf *sds_entget(const sds_name entity);
/* The entity after `entity` (which may be deleted) in drawing order, the first
 * one when `entity` is NULL; an INSERT's ATTRIBs and SEQEND follow it. RTNORM;
 * RTERROR at the end, for an unknown name or a NULL next. */
int sds_entnext(const sds_name entity, sds_name next);
/* The last entity of the drawing. RTNORM; RTERROR for an empty drawing. */
int sds_entlast(sds_name result);
/* Replaces the groups of the entity named by the list's -1 group. RTNORM;
 * RTERROR for an unknown entity, a changed type or groups it cannot hold. */
int sds_entmod(const struct resbuf *list);
/* Redisplays the entity (and its owner's attributes). RTNORM; RTERROR for an
 * unknown or deleted entity. */
int sds_entupd(const sds_name entity);
/* Appends a new entity to model space from its groups (on CLAYER when the list
 * names no layer). RTNORM; RTERROR for a NULL list or one it refuses. */
int sds_entmake(const struct resbuf *list);
/* Deletes the entity with its attributes or vertices, or restores a deleted
 * one. RTNORM; RTERROR for an unknown name, a block's entity or a sub-entity. */
int sds_entdel(const sds_name entity);

/* --- Selection ------------------------------------------------------------- */

/* Selects by mode: NULL or "" (the user picks), "X" (filter only), "W", "C"
 * (window corners pt1, pt2), "WP", "CP", "F" (pt1 an RTPOINT chain); filter
 * may be NULL. RTNORM with a new set, released with sds_ssfree; RTERROR when
 * nothing was selected or an argument is bad; RTCAN when the user cancelled. */
int sds_ssget(const char *mode, const void *pt1, const void *pt2, const struct resbuf *filter, sds_name set);
/* The number of members. RTNORM; RTERROR for an unknown set. */
int sds_sslength(const sds_name set, int32_t *length);
/* The member at index (from 0). RTNORM; RTERROR out of range or unknown set. */
int sds_ssname(const sds_name set, int32_t index, sds_name entity);
/* With a NULL set, a new set (empty for a NULL entity) released with
 * sds_ssfree; else adds entity to set without duplicates, result naming the
 * same set. RTNORM; RTERROR for an unknown entity or set. */
int sds_ssadd(const sds_name entity, const sds_name set, sds_name result);
/* RTNORM when entity is a member of set; RTERROR when not, or unknown. */
int sds_ssmemb(const sds_name entity, const sds_name set);
/* Releases the set. RTNORM; RTERROR for an unknown (or already freed) set. */
int sds_ssfree(const sds_name set);
/* The user's pick (prompt NULL: the default one): entity and the point picked
 * (point may be NULL). RTNORM; RTCAN when cancelled; RTERROR when no entity
 * answers. */
int sds_entsel(const char *prompt, sds_name entity, sds_point point);
/* RTNORM when text matches the wild-card pattern; RTERROR when not, or NULL. */
int sds_wcmatch(const char *text, const char *pattern);

/* --- Geometry -------------------------------------------------------------- */

/* Angle of the line p1-p2 in the XY plane, 0 to 2 pi; 0 for a NULL point. */
sds_real sds_angle(const sds_point p1, const sds_point p2);
/* The point at angle and distance from base, into result. */
void sds_polar(const sds_point base, sds_real angle, sds_real distance, sds_point result);
/* The 3D distance; 0 for a NULL point. */
sds_real sds_distance(const sds_point p1, const sds_point p2);

/* --- Host variables, display, commands, typed input ------------------------ */

/* The variable's value into the application's result (rbnext NULL); an RTSTR
 * value's rstring is malloc'd, released with free(). RTNORM; RTERROR for an
 * unknown name. */
int sds_getvar(const char *name, struct resbuf *result);
/* Sets the variable (a string copied). RTNORM; RTERROR for an unknown or
 * read-only name or a value of the wrong type or range. */
int sds_setvar(const char *name, const struct resbuf *value);
/* A temporary vector kept until the next full redraw. RTNORM; RTERROR for a
 * NULL point. */
int sds_grdraw(const sds_point from, const sds_point to, int colour, int highlight);
/* Mode 3 highlights, 4 unhighlights the entity (1, 2 accepted, no effect);
 * NULL with 0 redraws all. RTNORM; RTERROR for another mode or an unknown or
 * deleted entity. */
int sds_redraw(const sds_name entity, int mode);
/* Runs a command from (type, value) pairs ending in 0, before it returns (the
 * host knows ZOOM C and ZOOM E). RTNORM; RTERROR for an unknown type, command
 * or option. */
int sds_command(int type, ...);
/* Queues text (copied) that the host runs as if typed, after the current
 * request. RTNORM; RTERROR for NULL. */
int sds_sendmessage(const char *text);
/* Sets a LISP symbol to a copy of the value (NULL is nil). RTNORM; RTERROR
 * for a NULL or empty name. */
int sds_putsym(const char *name, struct resbuf *value);
/* The host's main window id; 0 without a window. */
sds_hwnd sds_getmainhwnd(void);
/* Prints to the command line, as printf formats. The bytes printed (not an
 * RT code); RTERROR for a NULL or bad format. */
int sds_printf(const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif /* SDS_SDS_H */
