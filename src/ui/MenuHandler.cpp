/*
 * Turns the main window's reports into enabled or greyed commands. A report switches whole groups,
 * and EnableCommand finds each menu item and button by its XRC name. No state is kept here, so the
 * latest report decides.
 */
#include "ui/MenuHandler.h"

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "ui/ToolBarHandler.h"

CMenuHandler::CMenuHandler(wxMenuBar* menuBar, CToolBarHandler* toolBar, const SStartOptions&)
    : m_menuBar(menuBar), m_toolBar(toolBar) {}

void CMenuHandler::EnableCommand(const char* menuItem, const char* button, bool enable) {
  const int itemId = wxXmlResource::GetXRCID(menuItem);
  // GetXRCID returns an id even for a name no resource has, and wxMenuBar::Enable asserts on a
  // missing item, hence the lookup first.
  if (m_menuBar && m_menuBar->FindItem(itemId)) {
    m_menuBar->Enable(itemId, enable);
  }
  if (m_toolBar && button) {
    m_toolBar->ToolEnable(wxXmlResource::GetXRCID(button), enable);
  }
}

void CMenuHandler::Enable_MIDI(bool enable) {
  EnableCommand("ID_MENUITEM_MIDI_TEST", "ID_TOOL_MIDI_TEST", enable);
  EnableCommand("ID_MENUITEM_MIDI_PORTS", "ID_TOOL_MIDI_PORTS", enable);
}

void CMenuHandler::Enable_Device(bool enable) {
  EnableCommand("ID_MENUITEM_BANK_DOWNLOAD", "ID_TOOL_BANK_DOWNLOAD", enable);
  EnableCommand("ID_MENUITEM_BANK_UPLOAD", "ID_TOOL_BANK_UPLOAD", enable);
  // The whole drum's commands are in the menu alone.
  EnableCommand("ID_MENUITEM_DRUM_BACKUP", nullptr, enable);
  EnableCommand("ID_MENUITEM_DRUM_RESTORE", nullptr, enable);
}

void CMenuHandler::Enable_Selection(bool) {}

// The MIDI group keeps the state it already has.
void CMenuHandler::OnInit() {
  Enable_Device(false);
}

void CMenuHandler::OnDisconnect() {
  Enable_MIDI(true);
  Enable_Device(false);
}

void CMenuHandler::OnConnect() {
  Enable_MIDI(true);
  Enable_Device(true);
}

void CMenuHandler::OnBusy() {
  Enable_MIDI(false);
  Enable_Device(false);
}

// Device commands come on without a connection check, so a lost drum needs OnDisconnect
// afterwards.
void CMenuHandler::OnReady() {
  Enable_MIDI(true);
  Enable_Device(true);
}
