; varnok-cli on the user's PATH (HKCU\Environment): an option of the installer, on by default. Its
; folder is appended once, and the uninstaller takes away exactly what was appended, leaving the
; rest of the PATH, and the value's type (REG_EXPAND_SZ or REG_SZ), as they were. NSIS's strings
; hold NSIS_MAX_STRLEN - 1 characters (1023 with Debian's nsis): a PATH that does not fit is left
; as it is, with a note, never cut. Needs texts.nsh and VarnokSettingsKey.

!include WinMessages.nsh

!define VarnokEnvironmentKey "Environment"
; What the installer appended to the PATH, kept to take exactly that away again.
!define VarnokPathAppendedValue "Path appended"
; HKEY_CURRENT_USER as a 64-bit handle, as the system's functions take it.
!define VarnokCurrentUser 0xFFFFFFFF80000001

; Only its choice: the work is done once the programs are in place (VarnokInstallUserPath).
Section "Add varnok-cli to the PATH" VarnokPathSection
SectionEnd

; Sets $R4 to the user's PATH, $R5 to its type (0 without one, 1 REG_SZ, 2 REG_EXPAND_SZ, -1 one
; that NSIS cannot hold or of another type) and $R6 to its length.
!macro VarnokDefineReadUserPath un
    Function ${un}VarnokReadUserPath
        StrCpy $R4 ""
        StrCpy $R6 0
        ; RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, without a buffer: the type, and the
        ; size in bytes with the closing zero.
        System::Call "advapi32::RegGetValueW(p ${VarnokCurrentUser}, w '${VarnokEnvironmentKey}', w 'Path', i 0x10000006, *i .R5, p 0, *i .R6) i .R9"
        ${If} $R9 = 2
            ; ERROR_FILE_NOT_FOUND
            StrCpy $R5 0
            StrCpy $R6 0
        ${ElseIf} $R9 <> 0
            StrCpy $R5 -1
            StrCpy $R6 "?"
        ${Else}
            IntOp $R6 $R6 / 2
            IntOp $R6 $R6 - 1
            ${If} $R6 >= ${NSIS_MAX_STRLEN}
                StrCpy $R5 -1
            ${Else}
                ReadRegStr $R4 HKCU "${VarnokEnvironmentKey}" "Path"
                StrLen $R6 $R4
            ${EndIf}
        ${EndIf}
    FunctionEnd

    ; Sets $R8 to where the element $R7 (or $R7 with a closing backslash) starts in the PATH $R4,
    ; or to -1, and $R9 to its length. Letter case does not count, as in Windows' paths. Walks
    ; the PATH itself: a copy with separators added could be cut.
    Function ${un}VarnokFindInPath
        Push $0
        Push $1
        Push $2
        Push $3
        StrLen $1 $R4
        StrCpy $R8 -1
        ; The element from $0 up to the separator or the end at $3.
        StrCpy $0 0
        ${DoWhile} $0 <= $1
            StrCpy $3 $0
            ${Do}
                StrCpy $2 $R4 1 $3
                ${If} $2 == ";"
                ${OrIf} $2 == ""
                    ${Break}
                ${EndIf}
                IntOp $3 $3 + 1
            ${Loop}
            IntOp $R9 $3 - $0
            StrCpy $2 ""
            ${If} $R9 > 0
                StrCpy $2 $R4 $R9 $0
            ${EndIf}
            ${If} $2 == $R7
            ${OrIf} $2 == "$R7\"
                StrCpy $R8 $0
                ${Break}
            ${EndIf}
            IntOp $0 $3 + 1
        ${Loop}
        Pop $3
        Pop $2
        Pop $1
        Pop $0
    FunctionEnd

    ; Writes $R4 as the PATH in its type $R5, removing the value when $R4 is empty, and tells the
    ; running programs (Explorer above all) that the environment changed.
    Function ${un}VarnokWriteUserPath
        ${If} $R4 == ""
            DeleteRegValue HKCU "${VarnokEnvironmentKey}" "Path"
        ${ElseIf} $R5 = 1
            WriteRegStr HKCU "${VarnokEnvironmentKey}" "Path" $R4
        ${Else}
            WriteRegExpandStr HKCU "${VarnokEnvironmentKey}" "Path" $R4
        ${EndIf}
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    FunctionEnd
!macroend
!insertmacro VarnokDefineReadUserPath ""
!insertmacro VarnokDefineReadUserPath "un."

; At the end of the installation, once the programs are in place.
!macro VarnokInstallUserPath
    ${If} ${SectionIsSelected} ${VarnokPathSection}
        StrCpy $R7 "$INSTDIR\bin"
        Call VarnokReadUserPath
        Call VarnokFindInPath
        ${If} $R5 < 0
            !insertmacro VarnokNote VarnokPathTooLong
        ${ElseIf} $R8 < 0
            ; What is appended: the folder, after a separator unless the PATH is empty or ends
            ; with one.
            StrCpy $R1 ";$R7"
            StrCpy $R9 $R4 "" -1
            ${If} $R4 == ""
            ${OrIf} $R9 == ";"
                StrCpy $R1 $R7
            ${EndIf}
            ; Counted apart: joined, the two would be cut to what a string holds.
            StrLen $R9 $R1
            IntOp $R9 $R9 + $R6
            ${If} $R9 >= ${NSIS_MAX_STRLEN}
                !insertmacro VarnokNote VarnokPathTooLong
            ${Else}
                StrCpy $R4 "$R4$R1"
                ${If} $R5 = 0
                    StrCpy $R5 2
                ${EndIf}
                Call VarnokWriteUserPath
                WriteRegStr SHCTX "${VarnokSettingsKey}" "${VarnokPathAppendedValue}" $R1
                !insertmacro VarnokText VarnokPathAdded
                DetailPrint $R3
            ${EndIf}
        ${EndIf}
    ${EndIf}
!macroend

; Before the installer's key, which keeps what was appended, is removed. What was appended is
; taken from the end of the PATH; moved since, the folder is taken from where it is now, with one
; separator.
!macro VarnokUninstallUserPath
    ReadRegStr $R1 SHCTX "${VarnokSettingsKey}" "${VarnokPathAppendedValue}"
    ${If} $R1 != ""
        StrCpy $R7 $R1
        StrCpy $R9 $R1 1
        ${If} $R9 == ";"
            StrCpy $R7 $R1 "" 1
        ${EndIf}
        Call un.VarnokReadUserPath
        ${If} $R5 < 0
            !insertmacro VarnokNote VarnokPathNotRemoved
        ${ElseIf} $R5 > 0
            StrLen $R9 $R1
            StrCpy $R8 $R4 "" -$R9
            ${If} $R8 == $R1
                StrCpy $R4 $R4 -$R9
                Call un.VarnokWriteUserPath
                !insertmacro VarnokText VarnokPathRemoved
                DetailPrint $R3
            ${Else}
                Call un.VarnokFindInPath
                ${If} $R8 >= 0
                    ; The element starts at $R8 of the PATH: the separator before it goes with it,
                    ; or the one after it when it comes first.
                    ${If} $R8 > 0
                        IntOp $R8 $R8 - 1
                    ${EndIf}
                    IntOp $R9 $R9 + 1
                    StrCpy $R1 $R4 $R8
                    IntOp $R9 $R8 + $R9
                    StrCpy $R4 $R4 "" $R9
                    StrCpy $R4 "$R1$R4"
                    Call un.VarnokWriteUserPath
                    !insertmacro VarnokText VarnokPathRemoved
                    DetailPrint $R3
                ${EndIf}
            ${EndIf}
        ${EndIf}
    ${EndIf}
!macroend
