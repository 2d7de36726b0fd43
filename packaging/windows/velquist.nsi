; The Vel Quist setup program: a per-machine install of the program folder, its Start Menu
; shortcut, its App Paths entry for velquist.exe (and, when chosen, the folder on the machine's
; PATH) and uninstall entry, and an uninstaller that takes all of it away again, together with
; what the program itself leaves behind (its log-on task, an old Run entry, the downloaded rule
; file, the first-run marker). Its pages speak English, German or Simplified Chinese, as the
; system does. /S installs or uninstalls silently, /PATH adds the folder to PATH in a silent
; install, /D=FOLDER (the last option) picks the folder.
;
; make-installer.sh defines:
;   VERSION     the project version, "0.1.0"
;   VERSION4    the same in four numbers, "0.1.0.0"
;   MAIN_EXE    the program the shortcut starts and the uninstall entry shows, "Vel Quist.exe"
;   FILES       an include file: SetOutPath/File lines for every file of the program folder
;   UNFILES     an include file: the matching Delete and RMDir lines
;   LICENSE     the licence, shown before anything is installed
;   HOMEPAGE    the product's web page; HELP_URL its help page
;   OUTFILE     the setup program to write

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "Sections.nsh"

!define PRODUCT "Vel Quist"
!define PUBLISHER "Tessevant Ltd"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\velquist.exe"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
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
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}. Licence: GPL-3.0-or-later"

!define MUI_ABORTWARNING
; The licence gives rights and asks for no acceptance.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceBottom)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for a system that speaks none of them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString LicenceBottom ${LANG_ENGLISH} "${PRODUCT} is free software: you may use it for any purpose, and share and change it under the terms of the GNU General Public License, version 3 or later. Click Next to continue."
LangString LicenceBottom ${LANG_GERMAN} "${PRODUCT} ist freie Software: Sie dürfen sie für jeden Zweck nutzen und unter den Bedingungen der GNU General Public License, Version 3 oder später, weitergeben und verändern. Klicken Sie auf Weiter, um fortzufahren."
LangString LicenceBottom ${LANG_SIMPCHINESE} "${PRODUCT} 是自由软件：您可以将其用于任何目的，并可依照 GNU 通用公共许可证第 3 版或更高版本的条款分享和修改它。单击“下一步”继续。"
LangString SectionProgram ${LANG_ENGLISH} "${PRODUCT} (required)"
LangString SectionProgram ${LANG_GERMAN} "${PRODUCT} (erforderlich)"
LangString SectionProgram ${LANG_SIMPCHINESE} "${PRODUCT}（必需）"
LangString SectionPath ${LANG_ENGLISH} "Add velquist.exe to PATH for every user"
LangString SectionPath ${LANG_GERMAN} "velquist.exe für alle Benutzer zu PATH hinzufügen"
LangString SectionPath ${LANG_SIMPCHINESE} "为所有用户将 velquist.exe 添加到 PATH"
LangString ShortcutDescription ${LANG_ENGLISH} "Finds the installed programs that have newer versions"
LangString ShortcutDescription ${LANG_GERMAN} "Findet installierte Programme, von denen es neuere Versionen gibt"
LangString ShortcutDescription ${LANG_SIMPCHINESE} "查找有新版本可用的已安装程序"
LangString PathTooLong ${LANG_ENGLISH} "PATH could not be changed: it cannot be read or is too long."
LangString PathTooLong ${LANG_GERMAN} "PATH konnte nicht geändert werden: Der Wert ist nicht lesbar oder zu lang."
LangString PathTooLong ${LANG_SIMPCHINESE} "无法更改 PATH：无法读取该值或其过长。"

; --- the machine's PATH, read and written with the system's own calls: it may be longer than
; an NSIS text. The value is held as ";PATH;" in a buffer with room for the folder, so that
; ";FOLDER;" finds the folder as a whole item.

!define HKEY_LOCAL_MACHINE 0x80000002
; KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY
!define PATH_KEY_ACCESS 0x0103

; Opens the key and reads PATH: $R0 the key (0 on failure), $R1 the buffer (0 when there is
; none), $R2 the value's type (REG_EXPAND_SZ when it has none yet).
!macro ReadMachinePath
  StrCpy $R1 0
  StrCpy $R2 2
  System::Call 'advapi32::RegOpenKeyExW(p ${HKEY_LOCAL_MACHINE}, w "${ENVIRONMENT_KEY}", i 0, i ${PATH_KEY_ACCESS}, *p .R0) i .r0'
  ${If} $0 <> 0
    StrCpy $R0 0
  ${Else}
    StrCpy $1 0
    System::Call 'advapi32::RegQueryValueExW(p R0, w "Path", p 0, *i .r2, p 0, *i .r1) i .r0'
    ${If} $0 = 0
      StrCpy $R2 $2
    ${ElseIf} $0 = 2
      StrCpy $1 0
    ${Else}
      StrCpy $1 -1
    ${EndIf}
    ${If} $1 >= 0
      StrLen $3 "$INSTDIR"
      IntOp $3 $3 * 2
      IntOp $3 $3 + $1
      IntOp $3 $3 + 16
      System::Alloc $3
      Pop $R1
      System::Call 'kernel32::lstrcpyW(p R1, w ";")'
      ${If} $1 > 0
        IntPtrOp $4 $R1 + 2
        System::Call 'advapi32::RegQueryValueExW(p R0, w "Path", p 0, p 0, p r4, *i r1) i .r0'
        ${If} $0 = 0
          ; The value need not end in a NUL.
          IntPtrOp $4 $4 + $1
          System::Call '*$4(&i2 0)'
        ${Else}
          System::Free $R1
          StrCpy $R1 0
        ${EndIf}
      ${EndIf}
      ${If} $R1 P<> 0
        ; One ";" at the end, whether or not the value ends in one; an empty value is ";".
        System::Call 'kernel32::lstrlenW(p R1) i .r0'
        IntOp $0 $0 - 1
        IntOp $0 $0 * 2
        IntPtrOp $4 $R1 + $0
        System::Call '*$4(&i2 .r5)'
        ${If} $5 <> 59
          System::Call 'kernel32::lstrcatW(p R1, w ";")'
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Writes the buffer back without the ";" at each end, tells the running programs and frees it.
!macro WriteMachinePath
  System::Call 'kernel32::lstrlenW(p R1) i .r0'
  IntOp $1 $0 - 1
  IntOp $1 $1 * 2
  IntPtrOp $4 $R1 + $1
  System::Call '*$4(&i2 0)'
  IntPtrOp $4 $R1 + 2
  ${If} $0 < 2
    StrCpy $4 $R1
    StrCpy $1 2
  ${EndIf}
  System::Call 'advapi32::RegSetValueExW(p R0, w "Path", i 0, i R2, p r4, i r1) i .r0'
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

!macro CloseMachinePath
  ${If} $R1 P<> 0
    System::Free $R1
  ${EndIf}
  ${If} $R0 P<> 0
    System::Call 'advapi32::RegCloseKey(p R0)'
  ${EndIf}
!macroend

; $0: the address of ";FOLDER;" or ";FOLDER\;" in the buffer, 0 when PATH does not hold the folder.
!macro FindFolderInPath
  System::Call 'shlwapi::StrStrIW(p R1, w ";$INSTDIR;") p .r0'
  ${If} $0 P= 0
    System::Call 'shlwapi::StrStrIW(p R1, w ";$INSTDIR\;") p .r0'
  ${EndIf}
!macroend

Function AddFolderToPath
  !insertmacro ReadMachinePath
  ${If} $R1 P= 0
    DetailPrint "$(PathTooLong)"
  ${Else}
    !insertmacro FindFolderInPath
    ${If} $0 P= 0
      System::Call 'kernel32::lstrcatW(p R1, w "$INSTDIR;")'
      !insertmacro WriteMachinePath
    ${EndIf}
  ${EndIf}
  !insertmacro CloseMachinePath
FunctionEnd

Function un.RemoveFolderFromPath
  !insertmacro ReadMachinePath
  ${If} $R1 P<> 0
    StrCpy $6 0
    ${Do}
      !insertmacro FindFolderInPath
      ${If} $0 P= 0
        ${ExitDo}
      ${EndIf}
      ; Move what follows the item, from its closing ";" on, over it.
      IntPtrOp $1 $0 + 2
      System::Call 'shlwapi::StrChrW(p r1, i 59) p .r1'
      System::Call 'kernel32::lstrlenW(p r1) i .r2'
      IntOp $2 $2 + 1
      IntOp $2 $2 * 2
      System::Call 'kernel32::RtlMoveMemory(p r0, p r1, p r2)'
      StrCpy $6 1
    ${Loop}
    ${If} $6 = 1
      !insertmacro WriteMachinePath
    ${EndIf}
  ${EndIf}
  !insertmacro CloseMachinePath
FunctionEnd

Section "$(SectionProgram)" SectionProgram
  SectionIn RO
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0 \
                 SW_SHOWNORMAL "" "$(ShortcutDescription)"

  ; "velquist" in the Run box, in "start velquist" and in other programs that start it by name.
  WriteRegStr HKLM "${APP_PATHS_KEY}" "" "$INSTDIR\velquist.exe"
  WriteRegStr HKLM "${APP_PATHS_KEY}" "Path" "$INSTDIR"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${HELP_URL}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SectionProgram} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Off unless ticked: the console program in every new command prompt.
Section /o "$(SectionPath)" SectionPath
  Call AddFolderToPath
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
  DeleteRegKey HKLM "${APP_PATHS_KEY}"
  Call un.RemoveFolderFromPath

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

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; A silent install takes the PATH choice from its command line.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd
