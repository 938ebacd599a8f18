; The installer's own texts, in English and in Russian; NSIS and Modern UI bring their own in both.
; Registers named in a text are set where it is used: $R0 the file in use, $R1 the folder of the
; installed Varnok, $R2 its uninstaller's exit code, $R6 the length of the PATH, $R7 the folder of
; the programs.

!include LogicLib.nsh

!define VarnokInUseInstalling_English \
    "$R0 is in use, most likely by a running Varnok or varnok-cli, and cannot be replaced.$\n$\nClose Varnok and varnok-cli and retry, or cancel: the installed Varnok stays as it is."
!define VarnokInUseInstalling_Russian \
    "Файл $R0 занят (скорее всего, запущены Varnok или varnok-cli) и не может быть заменён.$\n$\nЗакройте Varnok и varnok-cli и повторите попытку или отмените установку: установленный Varnok останется как есть."
!define VarnokInUseUninstalling_English \
    "$R0 is in use, most likely by a running Varnok or varnok-cli, and cannot be removed.$\n$\nClose Varnok and varnok-cli and retry, or cancel: Varnok stays installed as it is."
!define VarnokInUseUninstalling_Russian \
    "Файл $R0 занят (скорее всего, запущены Varnok или varnok-cli) и не может быть удалён.$\n$\nЗакройте Varnok и varnok-cli и повторите попытку или отмените удаление: Varnok останется установленным как есть."
!define VarnokOldNotRemoved_English \
    "The installed Varnok in $R1 could not be removed (its uninstaller ended with code $R2), so the new one is not installed."
!define VarnokOldNotRemoved_Russian \
    "Установленный Varnok в папке $R1 не удалось удалить (его программа удаления завершилась с кодом $R2), поэтому новая версия не установлена."

; The licence page: the GPL is shown for the user's information, not as terms to accept.
!define VarnokLicenceTitle_English "Licence"
!define VarnokLicenceTitle_Russian "Лицензия"
!define VarnokLicenceSubtitle_English "Varnok is free software under the GNU General Public License."
!define VarnokLicenceSubtitle_Russian "Varnok — свободная программа под лицензией GNU General Public License."
!define VarnokLicenceTop_English "Press Page Down to read the rest of the licence."
!define VarnokLicenceTop_Russian "Для перемещения по тексту используйте клавиши PageUp и PageDown."
!define VarnokLicenceBottom_English \
    "You need not accept this licence to use Varnok: it gives you the freedom to run, share and change the program. Click Next to continue."
!define VarnokLicenceBottom_Russian \
    "Чтобы пользоваться Varnok, принимать эту лицензию не нужно: она даёт вам право запускать, распространять и изменять программу. Нажмите «Далее», чтобы продолжить."

; The option that puts varnok-cli on the PATH.
!define VarnokPathSection_English "Add varnok-cli to the PATH"
!define VarnokPathSection_Russian "Добавить varnok-cli в PATH"
!define VarnokComponentsTop_English \
    "Varnok and varnok-cli are installed in any case. With varnok-cli on your PATH, a command prompt or PowerShell starts it by its name; untick the option to leave the PATH as it is."
!define VarnokComponentsTop_Russian \
    "Varnok и varnok-cli будут установлены в любом случае. Если добавить varnok-cli в PATH, командная строка и PowerShell будут запускать его по имени; снимите флажок, чтобы оставить PATH без изменений."
!define VarnokPathAdded_English "Added $R7 to the PATH"
!define VarnokPathAdded_Russian "Папка $R7 добавлена в PATH"
!define VarnokPathRemoved_English "Removed $R7 from the PATH"
!define VarnokPathRemoved_Russian "Папка $R7 удалена из PATH"
!define VarnokPathTooLong_English \
    "Your PATH is $R6 characters long, too long for this installer to change without cutting it, so it is left as it is. To start varnok-cli by its name, add $R7 to the PATH yourself."
!define VarnokPathTooLong_Russian \
    "Переменная PATH (символов: $R6) слишком длинна, чтобы программа установки могла изменить её, не обрезав, поэтому она оставлена как есть. Чтобы запускать varnok-cli по имени, добавьте папку $R7 в PATH самостоятельно."
!define VarnokPathNotRemoved_English \
    "Your PATH is $R6 characters long, too long for this uninstaller to change without cutting it, so $R7 is left in it. Remove it from the PATH yourself."
!define VarnokPathNotRemoved_Russian \
    "Переменная PATH (символов: $R6) слишком длинна, чтобы программа удаления могла изменить её, не обрезав, поэтому папка $R7 осталась в ней. Удалите её из PATH самостоятельно."

; The Start menu's entry for the uninstaller, which CPack names "Uninstall".
!define VarnokUninstallShortcut_English "Uninstall Varnok"
!define VarnokUninstallShortcut_Russian "Удалить Varnok"

; Sets $R3 to the text NAME in the installer's language: Russian (1049) in Russian, English in
; any other. Chosen here rather than by LangString, which leaves a text empty in every language
; it is not given for, and CPack's installer has some sixty.
!macro VarnokText NAME
    ${If} $LANGUAGE = 1049
        StrCpy $R3 "${${NAME}_Russian}"
    ${Else}
        StrCpy $R3 "${${NAME}_English}"
    ${EndIf}
!macroend

; Shows the text NAME in the installation's details and in a message box (none in a silent run).
!macro VarnokNote NAME
    !insertmacro VarnokText ${NAME}
    DetailPrint $R3
    MessageBox MB_OK|MB_ICONINFORMATION $R3 /SD IDOK
!macroend

; CPack's installation writes the uninstall entry with a line of English in the details for each
; value ("Set install registry entry: ..."): the details are silent from the files on (CPack's
; CPACK_NSIS_FULL_INSTALL, the whole install tree) until its section's last commands, which speak
; again (VarnokInstallUserPath).
!macro VarnokInstallFiles
    File /r "${INST_DIR}\*.*"
    SetDetailsPrint none
!macroend

; CPack's Start menu entry for the uninstaller, "Uninstall.lnk", renamed in the installer's
; language; the name is kept in the installer's key for the uninstaller, which removes it before
; CPack's part takes the rest of the Start menu folder.
!define VarnokUninstallShortcutValue "Uninstall shortcut"
!macro VarnokNameUninstallShortcut
    ${If} ${FileExists} "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk"
        !insertmacro VarnokText VarnokUninstallShortcut
        Delete "$SMPROGRAMS\$STARTMENU_FOLDER\$R3.lnk"
        ClearErrors
        Rename "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk" "$SMPROGRAMS\$STARTMENU_FOLDER\$R3.lnk"
        ${IfNot} ${Errors}
            WriteRegStr SHCTX "${VarnokSettingsKey}" "${VarnokUninstallShortcutValue}" "$R3.lnk"
        ${EndIf}
    ${EndIf}
!macroend
!macro VarnokUninstallShortcutNamed
    ReadRegStr $R0 SHCTX "${VarnokSettingsKey}" "${VarnokUninstallShortcutValue}"
    ${If} $R0 != ""
        Delete "$SMPROGRAMS\$START_MENU\$R0"
    ${EndIf}
!macroend
