#pragma once

// Registers the built-in resource files (the XRC document with the main frame,
// the menu bar and the bank dialogs, and its pictures) in the toolkit's
// in-memory file system and loads the document. Generated from
// TamvexManager.xrc at build time; call it once, after the image and resource
// handlers are registered.
void TamvexManagerInitXML();
