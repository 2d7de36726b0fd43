; The Vel Quist setup program: a per-machine install of the program folder, its Start Menu
; shortcut and uninstall entry, and an uninstaller that takes all of it away again, together
; with what the program itself leaves behind (its log-on task, an old Run entry, the downloaded
; rule file, the first-run marker). /S installs or uninstalls silently, /D=FOLDER picks the folder.
;
; make-installer.sh defines:
;   VERSION     the project version, "0.1.0"
;   VERSION4    the same in four numbers, "0.1.0.0"
;   MAIN_EXE    the program the shortcut starts and the uninstall entry shows, "Vel Quist.exe"
;   FILES       an include file: SetOutPath/File lines for every file of the program folder
;   UNFILES     an include file: the matching Delete and RMDir lines
;   OUTFILE     the setup program to write

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Vel Quist"
!define PUBLISHER "Tessevant Ltd"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Tessevant\SettingStore"
!define UNINSTALLER "Uninstall.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tessevant\${PRODUCT}"
; An update goes where the installed version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Install"
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; The log-on task and the old Run entry start a program that is no longer there. A system
  ; without the task (or without schtasks) is not an error.
  nsExec::Exec '"$SYSDIR\schtasks.exe" /Delete /TN "${PRODUCT}" /F'
  Pop $0
  DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
  SetRegView 32
  DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
  SetRegView 64

  ; The marker of the first check belongs to this installation: without it, the first check
  ; after a new install makes the log-on task again. The user's settings stay.
  DeleteRegValue HKCU "${SETTINGS_KEY}\UpdateDetector" "FirstRun"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; The rule file the program downloads into its own data folder, and a temporary copy that an
  ; interrupted download may have left.
  Delete "$INSTDIR\data\rule.ini"
  Delete "$INSTDIR\data\rule.ini.tmp*"
  !include "${UNFILES}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The publisher's folder of the default place, when nothing else of it is left.
  ${GetParent} "$INSTDIR" $1
  ${GetFileName} $1 $2
  ${If} $2 == "Tessevant"
    RMDir $1
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
