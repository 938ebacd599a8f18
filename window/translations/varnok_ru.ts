<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Failure</name>
    <message>
        <source>Cannot open</source>
        <translation>Не удалось открыть</translation>
    </message>
    <message>
        <source>Cannot read</source>
        <translation>Не удалось прочитать</translation>
    </message>
    <message>
        <source>Cannot enter</source>
        <translation>Не удалось войти в папку</translation>
    </message>
    <message>
        <source>Cannot show</source>
        <translation>Не удалось показать</translation>
    </message>
    <message>
        <source>Cannot create</source>
        <translation>Не удалось создать</translation>
    </message>
    <message>
        <source>Cannot create the folder</source>
        <translation>Не удалось создать папку</translation>
    </message>
    <message>
        <source>Cannot create a temporary file in</source>
        <translation>Не удалось создать временный файл в папке</translation>
    </message>
    <message>
        <source>Cannot write</source>
        <translation>Не удалось записать</translation>
    </message>
    <message>
        <source>Cannot write the temporary file in</source>
        <translation>Не удалось записать временный файл в папке</translation>
    </message>
    <message>
        <source>Cannot read the address book</source>
        <translation>Не удалось прочитать адресную книгу</translation>
    </message>
    <message>
        <source>Cannot read the temporary file in</source>
        <translation>Не удалось прочитать временный файл в папке</translation>
    </message>
    <message>
        <source>Cannot replace</source>
        <translation>Не удалось заменить</translation>
    </message>
    <message>
        <source>Cannot show the folder</source>
        <translation>Не удалось показать папку</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Не обычный файл</translation>
    </message>
    <message>
        <source>Is a symbolic link</source>
        <translation>Это символическая ссылка</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Файл уже есть</translation>
    </message>
    <message>
        <source>Larger than 64 KiB</source>
        <translation>Больше 64 КиБ</translation>
    </message>
    <message>
        <source>Leads out of the output folder</source>
        <translation>Ведёт за пределы папки для записи</translation>
    </message>
    <message>
        <source>Replaced while it was being opened</source>
        <translation>Заменён, пока открывался</translation>
    </message>
    <message>
        <source>time stamp out of range</source>
        <translation>время за пределами допустимого</translation>
    </message>
    <message>
        <source>not a hexadecimal number</source>
        <translation>не шестнадцатеричное число</translation>
    </message>
    <message>
        <source>hexadecimal number out of range</source>
        <translation>шестнадцатеричное число за пределами допустимого</translation>
    </message>
    <message>
        <source>no file manager answered</source>
        <translation>не ответил ни один файловый менеджер</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Folder:</source>
        <translation>Папка:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Тип:</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>От:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>Кому:</translation>
    </message>
    <message>
        <source>Read, locked</source>
        <translation>Прочитано, заблокировано</translation>
    </message>
    <message>
        <source>Read, not locked</source>
        <translation>Прочитано, не заблокировано</translation>
    </message>
    <message>
        <source>Not read, locked</source>
        <translation>Не прочитано, заблокировано</translation>
    </message>
    <message>
        <source>Not read, not locked</source>
        <translation>Не прочитано, не заблокировано</translation>
    </message>
    <message>
        <source>Date and time:</source>
        <translation>Дата и время:</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Экспорт…</translation>
    </message>
    <message>
        <source>Android restore file (*.xml)</source>
        <translation>Файл восстановления Android (*.xml)</translation>
    </message>
    <message>
        <source>Conversation page (*.html)</source>
        <translation>Страница бесед (*.html)</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>Таблица CSV (*.csv)</translation>
    </message>
    <message>
        <source>JSON records (*.json)</source>
        <translation>Записи JSON (*.json)</translation>
    </message>
    <message>
        <source>Text files, NAME.txt in a folder (*.txt)</source>
        <translation>Текстовые файлы, ИМЯ.txt в папке (*.txt)</translation>
    </message>
    <message>
        <source>The folder for the text files</source>
        <translation>Папка для текстовых файлов</translation>
    </message>
    <message>
        <source>The zone the phone&apos;s clock was set to:</source>
        <translation>Часовой пояс часов телефона:</translation>
    </message>
    <message>
        <source>The system&apos;s zone</source>
        <translation>Пояс системы</translation>
    </message>
    <message>
        <source>%1 of %2 messages</source>
        <translation>%1 из %2 сообщений</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>%1 messages written to %2</source>
        <translation>Сообщений записано в %2: %1</translation>
    </message>
    <message>
        <source>; %1 duplicates left out</source>
        <translation>; повторов пропущено: %1</translation>
    </message>
    <message>
        <source>%1 files left out:</source>
        <translation>Файлов пропущено: %1</translation>
    </message>
    <message>
        <source>The export was cancelled; no file was left half-written.</source>
        <translation>Экспорт отменён; недописанных файлов не осталось.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Показать в папке</translation>
    </message>
    <message>
        <source>Save as text...</source>
        <translation>Сохранить как текст...</translation>
    </message>
    <message>
        <source>Open the file&apos;s folder...</source>
        <translation>Открыть папку с файлом...</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Папки</translation>
    </message>
    <message>
        <source>Found files</source>
        <translation>Найденные файлы</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Order</source>
        <translation>Порядок</translation>
    </message>
    <message>
        <source>As found</source>
        <translation>Как найдены</translation>
    </message>
    <message>
        <source>By name</source>
        <translation>По имени</translation>
    </message>
    <message>
        <source>By date</source>
        <translation>По дате</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>… %1 more characters — show the next part</source>
        <translation>… ещё знаков: %1 — показать следующую часть</translation>
    </message>
    <message>
        <source>Swap the heights of the folders and the list</source>
        <translation>Поменять высоты папок и списка</translation>
    </message>
    <message>
        <source>Message text</source>
        <translation>Текст сообщения</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Сообщения</translation>
    </message>
    <message>
        <source>Conversations</source>
        <translation>Беседы</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Строка меню</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Address book…</source>
        <translation>Адресная книга…</translation>
    </message>
    <message>
        <source>Stop using the address book</source>
        <translation>Не использовать адресную книгу</translation>
    </message>
    <message>
        <source>Address books (*.vcf *.csv)</source>
        <translation>Адресные книги (*.vcf *.csv)</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Контакт</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
</context>
</TS>
