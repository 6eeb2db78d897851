<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CAddCorvaneDeviceDialog</name>
    <message>
        <source>Panel</source>
        <translation>Zentrale</translation>
    </message>
    <message>
        <source>Nickname:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Client User Name:</source>
        <translation>Client-Benutzername:</translation>
    </message>
    <message>
        <source>Panel ID:</source>
        <translation>Zentralen-ID:</translation>
    </message>
    <message>
        <source>App Password:</source>
        <translation>App-Passwort:</translation>
    </message>
    <message>
        <source>User Code:</source>
        <translation>Benutzercode:</translation>
    </message>
    <message>
        <source>New group by name</source>
        <translation>Neue Gruppe mit diesem Namen</translation>
    </message>
</context>
<context>
    <name>CCorvaneDeviceMgr</name>
    <message>
        <source>Device management</source>
        <translation>Geräteverwaltung</translation>
    </message>
    <message>
        <source>Management device</source>
        <translation>Geräte verwalten</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>Gerät hinzufügen</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Operating Mode</source>
        <translation>Betriebsmodus</translation>
    </message>
</context>
<context>
    <name>CorvaneDevicePlugin::CAddCorvaneDialog</name>
    <message>
        <source>Nickname cannot be empty.</source>
        <translation>Der Name darf nicht leer sein.</translation>
    </message>
    <message>
        <source>User name cannot be empty.</source>
        <translation>Der Benutzername darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Panel ID cannot be empty.</source>
        <translation>Die Zentralen-ID darf nicht leer sein.</translation>
    </message>
    <message>
        <source>App password cannot be empty.</source>
        <translation>Das App-Passwort darf nicht leer sein.</translation>
    </message>
    <message>
        <source>User code cannot be empty.</source>
        <translation>Der Benutzercode darf nicht leer sein.</translation>
    </message>
</context>
<context>
    <name>CorvaneDevicePlugin::CCorvaneDeviceMgrFrame</name>
    <message>
        <source>Corvane Control Panel</source>
        <translation>Corvane-Einbruchmeldezentrale</translation>
    </message>
    <message>
        <source>Arming Mode</source>
        <translation>Scharfschaltmodus</translation>
    </message>
    <message>
        <source>Operating Mode</source>
        <translation>Betriebsmodus</translation>
    </message>
    <message>
        <source>Management device (%1)</source>
        <translation>Geräte verwalten (%1)</translation>
    </message>
    <message>
        <source>Devices number already achieved maximum.</source>
        <translation>Die höchste Anzahl an Geräten ist bereits erreicht.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Are you sure you want to delete selected device?</source>
        <translation>Möchten Sie die ausgewählten Geräte wirklich löschen?</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Wird bearbeitet...</translation>
    </message>
</context>
<context>
    <name>CorvaneDevicePlugin::CCorvaneDeviceMgrModel</name>
    <message>
        <source>Nick Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Gerätetyp</translation>
    </message>
    <message>
        <source>Panel ID</source>
        <translation>Zentralen-ID</translation>
    </message>
    <message>
        <source>Net State</source>
        <translation>Netzstatus</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>create device failed!</source>
        <translation>Das Gerät konnte nicht angelegt werden!</translation>
    </message>
    <message>
        <source>Modify device failed!</source>
        <translation>Das Gerät konnte nicht geändert werden!</translation>
    </message>
    <message>
        <source>Delete device failed!</source>
        <translation>Das Gerät konnte nicht gelöscht werden!</translation>
    </message>
    <message>
        <source>Switching the mode failed!</source>
        <translation>Der Modus konnte nicht umgeschaltet werden!</translation>
    </message>
</context>
</TS>
