/* The host interface as an SDS application sees it: result buffers, RT codes,
 * entity and selection-set names, and every sds_* operation the add-on calls.
 * The host executable exports these; an application leaves them undefined and
 * binds to them when it is loaded. */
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

/* Result codes. */
enum {
  RTNORM = 5100,  /* success */
  RTERROR = -5001,
  RTCAN = -5002   /* cancelled by the user */
};

/* Request codes the host sends through sds_link. */
enum {
  SDS_RQSAVE = 14,
  SDS_RQEND = 15,
  SDS_RQQUIT = 16,
  SDS_RQXLOAD = 100,
  SDS_RQXUNLD = 101,
  SDS_RQSUBR = 102
};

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

/* Fills the 512-byte app_path with the application's path name, *main_window
 * with the host's main window id and *reserved with an unused value. */
void SDS_GetGlobals(char *app_path, sds_hwnd *main_window, int32_t *reserved);
/* Opens the conversation; argv[0] is the application's path. RTNORM. */
int sds_init(int argc, char *argv[]);
/* Hands the previous request's status (RSRSLT or RSERR) to the host and waits
 * for the next request, whose code it returns; negative when the link broke. */
int sds_link(int status);
/* Ends the application; never returns. */
void sds_exit(int code);
/* Registers a LISP function or "c:" command under code; 0 means refused. */
int sds_defun(const char *name, short code);
/* Withdraws a registration; RTNORM, or RTERROR when it did not exist. */
int sds_undef(const char *name, short code);
/* The code of the function being called; RTERROR outside a call. */
int sds_getfuncode(void);
/* A copy of the call's arguments (NULL when none); the caller releases it. */
struct resbuf *sds_getargs(void);
/* Reports a failure message for the current call; the host prints it. */
void sds_fail(const char *message);

/* --- The handler's LISP value ---------------------------------------------- */

int sds_retvoid(void);                       /* no value */
int sds_retnil(void);                        /* nil */
int sds_rett(void);                          /* T */
int sds_retint(int value);                   /* an integer */
int sds_retreal(sds_real value);             /* a real */
int sds_retpoint(const sds_point point);     /* a 3D point */
int sds_retstr(const char *text);            /* a copy of the string */
int sds_retname(const sds_name name, int type); /* RTENAME or RTPICKS */
int sds_retlist(const struct resbuf *list);  /* a list nested by RTLB/RTLE */
int sds_retval(const struct resbuf *value);  /* one value */

/* --- Result buffers -------------------------------------------------------- */

/* One zeroed node of the type; NULL when out of memory. */
struct resbuf *sds_newrb(int type);
/* Releases a chain and the strings it holds. RTNORM. */
int sds_relrb(struct resbuf *list);
/* A chain from (type, value) pairs ending in 0; each value is typed by its DXF
 * group code or RT code (RTDXF0 stands for group 0). NULL on an unknown type. */
struct resbuf *sds_buildlist(int type, ...);

/* --- Entities -------------------------------------------------------------- */

/* The entity's groups in order: -1 name, 0 type, 5 handle, then its data;
 * NULL when the name is unknown or deleted. The caller releases the chain. */
struct resbuf *sds_entget(const sds_name entity);
/* The entity after `entity` in drawing order (the first one when `entity` is
 * NULL); an INSERT's ATTRIBs and SEQEND follow it. RTNORM while one exists. */
int sds_entnext(const sds_name entity, sds_name next);
/* The last entity of the drawing. */
int sds_entlast(sds_name result);
/* Replaces the groups of the entity named by the list's -1 group. */
int sds_entmod(const struct resbuf *list);
/* Redisplays the entity (and its owner's attributes). */
int sds_entupd(const sds_name entity);
/* Appends a new entity to model space from its groups. */
int sds_entmake(const struct resbuf *list);
/* Deletes the entity, or restores it when it was deleted. */
int sds_entdel(const sds_name entity);

/* --- Selection ------------------------------------------------------------- */

/* Selects by mode: NULL (the user picks), "X" (filter only), "W", "C" (window
 * corners pt1, pt2), "WP", "CP", "F" (pt1 an RTPOINT chain). RTNORM when
 * anything was selected; the caller frees the set. */
int sds_ssget(const char *mode, const void *pt1, const void *pt2,
              const struct resbuf *filter, sds_name set);
int sds_sslength(const sds_name set, int32_t *length);
/* The member at index (from 0). */
int sds_ssname(const sds_name set, int32_t index, sds_name entity);
/* With two NULLs a new empty set; else adds entity to set without duplicates. */
int sds_ssadd(const sds_name entity, const sds_name set, sds_name result);
/* RTNORM when entity is a member of set. */
int sds_ssmemb(const sds_name entity, const sds_name set);
int sds_ssfree(const sds_name set);
/* The user's pick: entity and the point picked. RTNORM, RTCAN or RTERROR. */
int sds_entsel(const char *prompt, sds_name entity, sds_point point);
/* RTNORM when text matches the wild-card pattern. */
int sds_wcmatch(const char *text, const char *pattern);

/* --- Geometry -------------------------------------------------------------- */

/* Angle of the line p1-p2 in the XY plane, 0 to 2 pi. */
sds_real sds_angle(const sds_point p1, const sds_point p2);
/* The point at angle and distance from base. */
void sds_polar(const sds_point base, sds_real angle, sds_real distance,
               sds_point result);
sds_real sds_distance(const sds_point p1, const sds_point p2);

/* --- Host variables, display, commands, typed input ------------------------ */

int sds_getvar(const char *name, struct resbuf *result);
int sds_setvar(const char *name, const struct resbuf *value);
/* A temporary vector kept until the next full redraw. */
int sds_grdraw(const sds_point from, const sds_point to, int colour, int highlight);
/* Mode 3 highlights, 4 unhighlights the entity; NULL with 0 redraws all. */
int sds_redraw(const sds_name entity, int mode);
/* Runs a command from (type, value) pairs ending in 0, before it returns. */
int sds_command(int type, ...);
/* Queues text that the host runs as if typed, after the current request. */
int sds_sendmessage(const char *text);
/* Sets a LISP symbol to the value. */
int sds_putsym(const char *name, struct resbuf *value);
sds_hwnd sds_getmainhwnd(void);
/* Prints to the command line; text is code page 932. */
int sds_printf(const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif /* SDS_SDS_H */
