<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>TTemplateWin</name>
    <message>
        <source>Схема подключения</source>
        <translation>Схема подключения</translation>
    </message>
    <message>
        <source>Создать новое испытание</source>
        <translation>Создать новое испытание</translation>
    </message>
    <message>
        <source>Начать испытание</source>
        <translation>Начать испытание</translation>
    </message>
    <message>
        <source>Начать Измерение по параметрам пользователя</source>
        <translation>Начать Измерение по параметрам пользователя</translation>
    </message>
    <message>
        <source>Настройка испытания</source>
        <translation>Настройка испытания</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Пуск</translation>
    </message>
    <message>
        <source>Остановить измерения</source>
        <translation>Остановить измерения</translation>
    </message>
    <message>
        <source>Работа с архивом информации</source>
        <translation>Работа с архивом информации</translation>
    </message>
    <message>
        <source>Состояние прибора</source>
        <translation>Состояние прибора</translation>
    </message>
    <message>
        <source>Заблокировать </source>
        <translation>Заблокировать </translation>
    </message>
    <message>
        <source>Просмотр замеров</source>
        <translation>Просмотр замеров</translation>
    </message>
    <message>
        <source>Помощь по работе с прибором</source>
        <translation>Помощь по работе с прибором</translation>
    </message>
    <message>
        <source>Отчёт</source>
        <translation>Отчёт</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Настройки прибора</source>
        <translation>Настройки прибора</translation>
    </message>
    <message>
        <source>Клавиатура</source>
        <translation>Клавиатура</translation>
    </message>
    <message>
        <source>Начать одно измерение из списка</source>
        <translation>Начать одно измерение из списка</translation>
    </message>
    <message>
        <source>Продолжить измерения</source>
        <translation>Продолжить измерения</translation>
    </message>
    <message>
        <source>Перейти к следующему измерению</source>
        <translation>Перейти к следующему измерению</translation>
    </message>
    <message>
        <source>Заблокировать измерения</source>
        <translation>Заблокировать измерения</translation>
    </message>
    <message>
        <source>Разблокировать измерения</source>
        <translation>Разблокировать измерения</translation>
    </message>
</context>
</TS>
