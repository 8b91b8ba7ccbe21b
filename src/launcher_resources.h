/* The launcher's resources as its build writes them and launcher-pack finds and writes them.
   The resource scripts include this header too. */
#ifndef LAUNCHER_RESOURCES_H
#define LAUNCHER_RESOURCES_H

/* The language of every resource: English (United States). */
#define LAUNCHER_LANGUAGE 1033
/* The icon group the shell shows for the launcher. */
#define LAUNCHER_ICON_GROUP 133
/* The file table (src/file_table.h): type "FILE", ID 132. windres takes a type's name bare,
   C wants it quoted, so the name is written once and quoted here. */
#define FILE_TABLE_TYPE_NAME FILE
#define FILE_TABLE_QUOTE_(x) #x
#define FILE_TABLE_QUOTE(x) FILE_TABLE_QUOTE_(x)
#define FILE_TABLE_TYPE FILE_TABLE_QUOTE(FILE_TABLE_TYPE_NAME)
#define FILE_TABLE_ID 132

#endif
