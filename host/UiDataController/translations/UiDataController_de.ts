<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CInformationMgr</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>CPublicClientController</name>
    <message>
        <source>The operation failed without giving a reason.</source>
        <translation>Der Vorgang ist ohne Angabe eines Grundes fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The change could not be stored in the database.</source>
        <translation>Die Änderung konnte nicht in der Datenbank gespeichert werden.</translation>
    </message>
    <message>
        <source>The panel or element no longer exists (it was deleted or unloaded).</source>
        <translation>Die Zentrale oder das Element gibt es nicht mehr (gelöscht oder entladen).</translation>
    </message>
    <message>
        <source>A panel with this panel ID exists already.</source>
        <translation>Eine Zentrale mit dieser Zentralen-ID gibt es bereits.</translation>
    </message>
    <message>
        <source>The device has no device login.</source>
        <translation>Das Gerät hat keine Geräteanmeldung.</translation>
    </message>
    <message>
        <source>The number of panels has reached its limit.</source>
        <translation>Die Anzahl der Zentralen hat ihre Grenze erreicht.</translation>
    </message>
    <message>
        <source>no error</source>
        <translation>kein Fehler</translation>
    </message>
    <message>
        <source>the panel has no cloud session yet</source>
        <translation>die Zentrale hat noch keine Cloud-Sitzung</translation>
    </message>
    <message>
        <source>the panel&apos;s login details are incomplete</source>
        <translation>die Anmeldedaten der Zentrale sind unvollständig</translation>
    </message>
    <message>
        <source>the cloud address is not valid or not allowed</source>
        <translation>die Cloud-Adresse ist ungültig oder nicht erlaubt</translation>
    </message>
    <message>
        <source>a value of the command is not valid</source>
        <translation>ein Wert des Befehls ist ungültig</translation>
    </message>
    <message>
        <source>the command could not be sent</source>
        <translation>der Befehl konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>the cloud&apos;s certificate could not be verified</source>
        <translation>das Zertifikat der Cloud konnte nicht geprüft werden</translation>
    </message>
    <message>
        <source>the connection to the cloud was lost</source>
        <translation>die Verbindung zur Cloud ist abgebrochen</translation>
    </message>
    <message>
        <source>the cloud did not answer in time</source>
        <translation>die Cloud hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>the cloud&apos;s answer could not be understood</source>
        <translation>die Antwort der Cloud war nicht verständlich</translation>
    </message>
    <message>
        <source>the cloud refused the command</source>
        <translation>die Cloud hat den Befehl abgelehnt</translation>
    </message>
    <message>
        <source>The panel cloud client refused the call: %1 (%2).</source>
        <translation>Der Cloud-Client der Zentrale hat den Aufruf abgelehnt: %1 (%2).</translation>
    </message>
    <message>
        <source>The connection to the panel cloud was closed.</source>
        <translation>Die Verbindung zur Zentralen-Cloud wurde geschlossen.</translation>
    </message>
    <message>
        <source>The cloud denied access: check the panel&apos;s app password and user code.</source>
        <translation>Die Cloud hat den Zugang verweigert: Prüfen Sie App-Passwort und Benutzercode der Zentrale.</translation>
    </message>
    <message>
        <source>The cloud does not know this panel ID.</source>
        <translation>Die Cloud kennt diese Zentralen-ID nicht.</translation>
    </message>
    <message>
        <source>The panel is busy.</source>
        <translation>Die Zentrale ist beschäftigt.</translation>
    </message>
    <message>
        <source>The panel is not polling the cloud.</source>
        <translation>Die Zentrale fragt die Cloud nicht ab.</translation>
    </message>
    <message>
        <source>The cloud cannot reach the panel (communication fault).</source>
        <translation>Die Cloud erreicht die Zentrale nicht (Kommunikationsfehler).</translation>
    </message>
    <message>
        <source>The panel&apos;s cloud subscription has expired.</source>
        <translation>Das Cloud-Abonnement der Zentrale ist abgelaufen.</translation>
    </message>
    <message>
        <source>The cloud sent data that could not be read.</source>
        <translation>Die Cloud hat Daten gesendet, die nicht gelesen werden konnten.</translation>
    </message>
    <message>
        <source>The operation failed (error %1, %2).</source>
        <translation>Der Vorgang ist fehlgeschlagen (Fehler %1, %2).</translation>
    </message>
    <message>
        <source>You have no right to perform this operation.</source>
        <translation>Sie haben nicht das Recht, diesen Vorgang auszuführen.</translation>
    </message>
</context>
</TS>
