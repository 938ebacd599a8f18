; Installing over an installed Varnok and uninstalling it: never while one of its programs runs,
; and leaving nothing behind. Windows refuses to write over or delete a program that runs, and
; NSIS passes over a file it cannot write or delete in a silent run: an upgrade kept the old
; varnok.exe, an uninstall left it without an uninstall entry, both ending with exit code 0. So
; the programs' files are checked first: the user is asked to close them (Retry or Cancel), and
; a silent run (/S) stops at once, having changed nothing, with exit code 2 (NSIS's for an
; installation its script aborted).
; Needs VarnokVendor, VarnokRegistryKey and VarnokUninstaller defined (cmake/packaging.cmake), and
; texts.nsh included first, and user_path.nsh after.

; The installer's own key: the folder installed into, what it appended to the PATH and the name of
; the uninstaller's Start menu entry.
!define VarnokSettingsKey "Software\${VarnokVendor}\${VarnokRegistryKey}"

; Pops a folder and pushes the first file in its bin folder that cannot be written over or
; deleted now, or "" when there is none: a running program (Windows refuses to open one for
; writing) or a file another program holds open without sharing its deletion.
!macro VarnokDefineFileInUse un
    Function ${un}VarnokFileInUse
        Exch $0
        Push $1
        Push $2
        Push $3
        StrCpy $3 ""
        ClearErrors
        FindFirst $1 $2 "$0\bin\*"
        ${DoUntil} ${Errors}
            ${IfNot} ${FileExists} "$0\bin\$2\*"
                ; GENERIC_WRITE | DELETE, sharing everything, OPEN_EXISTING: changes nothing.
                Push "$0\bin\$2"
                System::Call "kernel32::CreateFileW(w s, i 0x40010000, i 7, p 0, i 3, i 0, p 0) p .s"
                Exch $4
                ${If} $4 == -1
                    StrCpy $3 "$0\bin\$2"
                ${Else}
                    System::Call "kernel32::CloseHandle(p r4)"
                ${EndIf}
                Pop $4
                ${If} $3 != ""
                    ${Break}
                ${EndIf}
            ${EndIf}
            FindNext $1 $2
        ${Loop}
        FindClose $1
        StrCpy $0 $3
        Pop $3
        Pop $2
        Pop $1
        Exch $0
    FunctionEnd
!macroend
!insertmacro VarnokDefineFileInUse ""
!insertmacro VarnokDefineFileInUse "un."

; Asks until no file of FOLDER's programs is in use; aborts when the user cancels, or at once in
; silent mode.
!macro VarnokWaitUntilClosed un FOLDER MESSAGE
    ${Do}
        Push "${FOLDER}"
        Call ${un}VarnokFileInUse
        Pop $R0
        ${If} $R0 == ""
            ${Break}
        ${EndIf}
        !insertmacro VarnokText ${MESSAGE}
        DetailPrint $R3
        ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION $R3 /SD IDCANCEL IDRETRY`
            Abort
        ${EndIf}
    ${Loop}
!macroend

; The installer's first section, as it comes first in the script: before CPack's has made the
; folder or written anything, so that a cancelled installation leaves no trace. The installed
; Varnok, wherever it is, is uninstalled first, once neither it nor the folder installed into
; runs a program. Its uninstaller runs in place (_?=) so that its exit code is known, and cannot
; delete itself or its folder there: done here.
Section "-Replace the installed Varnok"
    ReadRegStr $R1 SHCTX "${VarnokSettingsKey}" ""
    ${If} $R1 != ""
    ${AndIf} ${FileExists} "$R1\${VarnokUninstaller}"
        !insertmacro VarnokWaitUntilClosed "" "$R1" VarnokInUseInstalling
    ${Else}
        StrCpy $R1 ""
    ${EndIf}
    !insertmacro VarnokWaitUntilClosed "" "$INSTDIR" VarnokInUseInstalling
    ${If} $R1 != ""
        ClearErrors
        ExecWait '"$R1\${VarnokUninstaller}" /S _?=$R1' $R2
        ${If} ${Errors}
        ${OrIf} $R2 != 0
            !insertmacro VarnokText VarnokOldNotRemoved
            MessageBox MB_OK|MB_ICONSTOP $R3 /SD IDOK
            Abort
        ${EndIf}
        Delete "$R1\${VarnokUninstaller}"
        RMDir "$R1"
    ${EndIf}
SectionEnd

; Before anything is removed. The key the installer keeps its folder in goes with its vendor's,
; which it made.
!macro VarnokUninstallWhenClosed
    !insertmacro VarnokWaitUntilClosed "un." "$INSTDIR" VarnokInUseUninstalling
    !insertmacro VarnokUninstallUserPath
    !insertmacro VarnokUninstallShortcutNamed
    DeleteRegKey SHCTX "${VarnokSettingsKey}"
    DeleteRegKey /ifempty SHCTX "Software\${VarnokVendor}"
!macroend
