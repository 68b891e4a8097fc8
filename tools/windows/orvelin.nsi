; The Windows installer, made by tools/windows.sh with Debian's makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=<folder with orvelin.exe and icons>
;            -DOUTFILE=<setup.exe> orvelin.nsi
; It installs for the current user only, without administrator rights, into
; %LOCALAPPDATA%\Programs\Orvelin, with a Start-menu shortcut and, if chosen, a desktop
; one. Both start the tool in %APPDATA%\Orvelin, where it keeps Fiparam.json. The
; uninstaller removes what was installed and nothing else: the settings, the programs
; made with the tool and anything the user put in those folders stay.
; /S installs (and uninstalls) silently, with the default choices.

; A 64-bit installer for a 64-bit tool (and Wine without its 32-bit part runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be written stops the installation: skipped, it would leave the old
; file under the new version.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvelin"
!define OWN_KEY "Software\Orvelin"
!define UNINSTALLER "desinstaller.exe"
; The publisher shown in the version information and in "Applications et fonctionnalités".
!define PUBLISHER "Orvelin"

Name "Orvelin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Orvelin"
InstallDirRegKey HKCU "${OWN_KEY}" "InstallDir"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Orvelin"
VIAddVersionKey /LANG=1036 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation d'Orvelin"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" ""

!define MUI_ICON "${STAGE}/Tovique.ico"
!define MUI_UNICON "${STAGE}/Tovique.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Lancer Orvelin"
!define MUI_FINISHPAGE_RUN_FUNCTION StartTool

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

; The folder the shortcuts start the tool in: it keeps its settings there.
!macro UseWorkingFolder
  CreateDirectory "$APPDATA\Orvelin"
  SetOutPath "$APPDATA\Orvelin"
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; A running orvelin.exe cannot be replaced, and an installation that went on would leave
; the old program under the new version's entry. Windows refuses to open a running
; program for writing (a sharing violation): that is asked before anything is written,
; so a refusal leaves the installed version whole. Interactive: the user is asked to
; close the tool (Retry / Cancel). Silent: the installation stops with exit code 2.
Function CheckToolNotRunning
  ${Do}
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\orvelin.exe", i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p .r0 ?e'
    Pop $1
    ${If} $0 P<> -1
      System::Call 'kernel32::CloseHandle(p r0)'
      ${Break}
    ${EndIf}
    ; ERROR_SHARING_VIOLATION: the program runs. Anything else (no program there yet) is
    ; no reason to stop.
    ${If} $1 <> 32
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Orvelin est ouvert. Fermez Orvelin, puis cliquez sur « Réessayer » pour continuer l'installation, ou sur « Annuler » pour l'arrêter." \
      /SD IDCANCEL IDRETRY next
    DetailPrint "Installation arrêtée : Orvelin est ouvert ($INSTDIR\orvelin.exe)."
    SetErrorLevel 2
    Abort "Installation arrêtée : Orvelin est ouvert. Rien n'a été modifié."
    next:
  ${Loop}
FunctionEnd

Function StartTool
  !insertmacro UseWorkingFolder
  Exec '"$INSTDIR\orvelin.exe"'
FunctionEnd

Section "Orvelin" SectionTool
  SectionIn RO
  ; Nothing is written before this check.
  Call CheckToolNotRunning
  SetOutPath "$INSTDIR"
  File "${STAGE}/orvelin.exe"
  File "${STAGE}/Tovique.ico"
  File "${STAGE}/Tovique.png"
  File "${STAGE}/guide.md"
  SetOutPath "$INSTDIR\images"
  File "${STAGE}/images/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; A shortcut's working folder is the output folder when it is made.
  !insertmacro UseWorkingFolder
  CreateShortcut "$SMPROGRAMS\Orvelin.lnk" "$INSTDIR\orvelin.exe" "" "$INSTDIR\orvelin.exe" 0

  WriteRegStr HKCU "${OWN_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Orvelin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvelin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Raccourci sur le bureau" SectionDesktop
  !insertmacro UseWorkingFolder
  CreateShortcut "$DESKTOP\Orvelin.lnk" "$INSTDIR\orvelin.exe" "" "$INSTDIR\orvelin.exe" 0
  ; The uninstaller removes the desktop shortcut only when this installer made it.
  WriteRegDWORD HKCU "${OWN_KEY}" "DesktopShortcut" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionTool} "Le programme Orvelin et un raccourci dans le menu Démarrer."
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "Un raccourci vers Orvelin sur le bureau."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  Delete "$INSTDIR\orvelin.exe"
  Delete "$INSTDIR\Tovique.ico"
  Delete "$INSTDIR\Tovique.png"
  Delete "$INSTDIR\guide.md"
  Delete "$INSTDIR\images\*.png"
  RMDir "$INSTDIR\images"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: whatever else is in it is not ours.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Orvelin.lnk"
  ReadRegDWORD $0 HKCU "${OWN_KEY}" "DesktopShortcut"
  ${If} $0 == 1
    Delete "$DESKTOP\Orvelin.lnk"
  ${EndIf}
  ; The working folder keeps Fiparam.json: it goes only when it is empty.
  RMDir "$APPDATA\Orvelin"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${OWN_KEY}"
SectionEnd
