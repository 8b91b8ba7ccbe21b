/* The launcher's resources as its build writes them and launcher-pack finds and writes them.
   The resource scripts include this header too. */
#ifndef LAUNCHER_RESOURCES_H
#define LAUNCHER_RESOURCES_H

/* The language of every resource: English (United States). */
#define LAUNCHER_LANGUAGE 1033
/* The icon group the shell shows for the launcher. */
#define LAUNCHER_ICON_GROUP 133

#endif
