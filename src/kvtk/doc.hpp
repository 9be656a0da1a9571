// The one layout of an operation's documentation string:
//   Name
//
//   Description.
//
//   Parameters: (a: int, b: str)
//       a (int):
//           ...
//   Returns: (errCode: int)
//       errCode (int):
//           ...
#pragma once

#define DOC_HEAD(name, text) name "\n\n" text "\n"
#define DOC_PARAMS(list) "\nParameters: (" list ")\n"
#define DOC_NO_PARAMS "\nParameters: none\n"
#define DOC_ITEM(name, type, text) "    " name " (" type "):\n        " text "\n"
#define DOC_RETURNS(list) "\nReturns: (" list ")\n"
#define DOC_RETURNS_NONE "\nReturns: None\n"
// The operations that use a record, one per DOC_USER line.
#define DOC_USED_IN(list) "\nUsed in:\n" list
#define DOC_USER(name) "    " name "\n"
