/* The player wrapper interface handed out by CreateMirelPlayer. Included by
 * mirelplayer_wrapper.h; the layout is owned by the player issue. */
#ifndef MIRELPLAYER_WRAPPER_INTERFACE_H
#define MIRELPLAYER_WRAPPER_INTERFACE_H

class MirelPlayerWrapper;

#endif
